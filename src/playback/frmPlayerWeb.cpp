#include "frmPlayerWeb.h"
#include "PlaybackHost.h"
#include "PlayerWindow.h"
#include "app/MenuBarEmpty.h"
#include "localization/modLanguages.h"
#include "modTV_play.h"
#include "platform/Dialogs.h"
#include "platform/OutsideText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <utility>

namespace {

// How often the Embedded Media page is asked whether its media plays.
constexpr int kMediaCheckMs = 500;

int s_pageTimeoutMs = 30000;
bool s_holdWords = false;

// Run in the program's own script world at the creation of every document the viewer shows, frames
// included, before any of its markup; no script of the page can see or change it. In every document
// it notes which elements have loaded (or failed to) what they show: load and error events of
// elements do not bubble and never reach the window, but they pass the document on their way down.
// It holds the one judgement of what shows (shows, for an element; state, for a document); every
// check of the window asks it. It judges on evidence, never on a list of what a page may show:
// something plays (a video or sound with data, a picture that moves), something failed (its own
// error, the engine's error page, nothing came of what it asked for), or neither, which the program
// cannot tell. A picture moves when the engine's timing of what the document fetched says so,
// whatever element, style or shadow root asked for it: a stream of pictures is timed at its first
// picture with no end, and a still asked for again is timed twice. A frame of another origin cannot
// be read, so the frames of the top document tell the window themselves what they show, whenever
// that changes, on the console, and every frame says once that it plays (a frame inside a shadow
// root is none of the top document's frames); the top document first says its name and the mark
// of the address it was created at (HTMLViewer::pageMark), and the words that follow belong to it.
// The window knows the recorder's lines by its token, which no page can read. The page world's
// recorder tells it of a canvas that moves and of media no document holds, with events named after
// its own token (%2 is their prefix).
const char kLoadRecorder[] = R"((function (token, events) {
    if (window.corvaneLoads) return;
    var isMedia = function (doc) { return /^(video|audio)\//.test(doc.contentType); };
    // The engine shows a picture, or a stream of pictures (a camera's multipart answer), as a
    // document of one img.
    var isPicture = function (doc) { return /^(image\/|multipart\/x-mixed-replace)/i.test(doc.contentType); };
    var isStream = function (doc) { return /^multipart\/x-mixed-replace/i.test(doc.contentType); };
    // Something a viewer sees: laid out where the page can be scrolled to, not hidden by its style,
    // and more than a few pixels each way (a counter's pixel, a spacer, a beacon are not). A box
    // around it that is see-through hides it as well (also the host of the shadow root it is in),
    // and so does an SVG around it where it lies outside the SVG's box (one of no size).
    var seen = function (e) {
        if (!e.isConnected) return false;
        var box = e.getBoundingClientRect(), view = e.ownerDocument.defaultView;
        if (box.width < 8 || box.height < 8) return false;
        if (view && (box.right + view.scrollX <= 0 || box.bottom + view.scrollY <= 0)) return false;
        if (getComputedStyle(e).visibility !== 'visible') return false;
        for (var around = e; around; around = around.parentElement || (around.parentNode && around.parentNode.host))
            if (getComputedStyle(around).opacity === '0') return false;
        for (var svg = e.ownerSVGElement; svg; svg = svg.ownerSVGElement) {
            var within = svg.getBoundingClientRect(), clips = getComputedStyle(svg);
            if (clips.overflowX !== 'visible' &&
                Math.min(box.right, within.right) - Math.max(box.left, within.left) < 8) return false;
            if (clips.overflowY !== 'visible' &&
                Math.min(box.bottom, within.bottom) - Math.max(box.top, within.top) < 8) return false;
        }
        return true;
    };
    // Laid out at all: a picture hidden by its page shows nothing, whether it came or not.
    var shown = function (e) { return e.isConnected && e.getClientRects().length > 0; };
    // A video or sound plays once it has data (a frame at hand, or one played); it has given up on
    // an error or with no source left; one that loads nothing more waits for the viewer (only its
    // head asked for, or nothing, with no autoplay); otherwise it still tries.
    var media = function (m) {
        if (!m) return 'wait';
        if (m.readyState >= 2 || m.currentTime > 0 || m.played.length > 0) return 'ok';
        if (m.error || m.networkState === 3) return 'failed';
        // Nothing asked for yet (no source), or nothing more: waiting for the viewer.
        if (m.networkState === 0) return 'none';
        return m.networkState === 1 && (m.readyState >= 1 || (!m.autoplay && m.paused)) ? 'none' : 'wait';
    };
    // What only a plug-in shows, and there is none here: the engine shows an object's fallback then
    // (and says so with an error), an embed's never.
    var plugin = function (e) {
        return /shockwave|\.swf\b|x-mplayer2|x-oleobject|x-ms-wm|x-ms-asf|x-silverlight|x-vlc-plugin|clsid:/i.test(
            [e.getAttribute('type'), e.getAttribute('src'), e.getAttribute('data'), e.getAttribute('classid')].join(' '));
    };
    var loads = window.corvaneLoads = {
        loaded: new WeakSet(), failed: new WeakSet(), moved: [], unseen: 'none', timed: new Map(),
        broken: Object.create(null), streams: false, isMedia: isMedia, isPicture: isPicture,
        // What an element shows: "ok" once it plays, "failed" once it has given up, "wait" while it
        // still tries, "none" for one that came without playing (a still, media waiting for the
        // viewer), null for one that shows nothing of its own or is hidden, and "embed" for an
        // embed judged through its frame (it gives no hold on it). A frame or an object of a page
        // shows its document, which frame(window, whether the element's load event came) judges
        // for the caller (it may be another origin's). Whether a picture moves, the document's
        // timing says (moves()).
        shows: function (e, frame) {
            switch (e.localName) {
            case 'video': case 'audio':
                return media(e);
            case 'img':
                if (!shown(e) || (!e.currentSrc && !e.getAttribute('src'))) return null;
                if (e.naturalWidth > 0) return 'none';
                if (e.complete) return 'failed';
                // A lazy picture out of view is not asked for yet.
                return e.loading === 'lazy' ? null : 'wait';
            case 'iframe': case 'frame':
                if (loads.failed.has(e)) return 'failed';
                return e.contentWindow ? frame(e.contentWindow, loads.loaded.has(e)) : null;
            case 'object': case 'embed':
                if (loads.failed.has(e) || plugin(e)) return 'failed';
                if (e.contentWindow) return frame(e.contentWindow, loads.loaded.has(e));
                if (e.localName === 'embed') return 'embed';
                // An object that shows a picture has its load; one still without is trying.
                return loads.loaded.has(e) ? 'none' : 'wait';
            }
            return null;
        },
        // Whether a picture of the document moves: one of a stream came; a still the viewer sees
        // (shown, more than a few pixels) was asked for again and again over time, as a camera's
        // still that its page refreshes every second or so, and no asking for it failed where the
        // recorder sees it (a broken picture that a script keeps asking for is no picture that
        // moves); or a picture the viewer sees, or a canvas a script of the page draws on (or the
        // shadow host of either), moves.
        moves: function () {
            loads.timings();
            if (loads.streams) return true;
            var again = [];
            loads.timed.forEach(function (times, key) {
                if (times.count >= 3 && times.last - times.first >= 1000 && !loads.broken[key]) again.push(key);
            });
            if (again.length && showsAny(again)) return true;
            for (var i = 0; i < loads.moved.length; ++i)
                if (seen(loads.moved[i])) return true;
            return false;
        },
        // What a document shows: the engine's error page has failed; a media document shows its
        // media, a picture document its picture, whatever the document's load does (a stream's never
        // ends), and a stream of pictures plays; a page plays once something of it plays, also while
        // it still loads (a script from a host that never answers holds its load forever), or else
        // once it has loaded: a page that came speaks for itself, as a frame of the played page.
        state: function (doc) {
            if (doc.URL.lastIndexOf('chrome-error:', 0) === 0) return 'failed';
            if (isMedia(doc)) return media(doc.querySelector('video, audio'));
            if (isPicture(doc)) {
                var picture = doc.querySelector('img');
                var shows = picture ? loads.shows(picture) : 'wait';
                return shows === 'none' && isStream(doc) ? 'ok' : shows || 'wait';
            }
            var own = (doc.defaultView && doc.defaultView.corvaneLoads) || loads;
            if (own.moves()) return 'ok';
            var items = doc.querySelectorAll('video, audio');
            for (var i = 0; i < items.length; ++i)
                if (media(items[i]) === 'ok') return 'ok';
            return doc.readyState === 'complete' ? 'ok' : 'wait';
        },
        // The played page itself, judged on what of it plays or failed, as its parts come: "ok" once
        // something plays; "wait" while something it asked for still tries (nothing has come of it
        // yet), or the page itself is still being parsed; "failed" when something gave up and
        // nothing tries or plays, and the page holds no script that could still make something that
        // plays; "none" otherwise: nothing the program knows of failed or plays, and what else it
        // shows (a still, a style, a kind of element of its own) the program cannot tell. Once the
        // page was left to the viewer at its bound (late), its scripts have had their time: what
        // failed is failed.
        judge: function (doc, frame, late) {
            if (loads.moves()) return 'ok';
            var trying = loads.unseen === 'wait', failed = loads.unseen === 'failed';
            var items = doc.querySelectorAll('video, audio, img, iframe, frame, object, embed');
            var owned = [], embeds = 0, state, i;
            for (i = 0; i < items.length; ++i) {
                state = loads.shows(items[i], frame);
                if (state === 'embed') {
                    // A picture shown by an embed has its load.
                    if (!loads.loaded.has(items[i])) ++embeds;
                    continue;
                }
                if (items[i].contentWindow) owned.push(items[i].contentWindow);
                if (state === 'ok') return 'ok';
                if (state === 'wait') trying = true;
                else if (state === 'failed') failed = true;
            }
            // An embed gives no hold on its frame: the embeds' frames are those no other element owns.
            var free = 0, wins = doc.defaultView ? doc.defaultView.frames : [];
            for (i = 0; i < wins.length; ++i) {
                if (owned.indexOf(wins[i]) >= 0) continue;
                ++free;
                state = frame(wins[i], false);
                if (state === 'ok') return 'ok';
                if (state === 'wait') trying = true;
                else if (state === 'failed') failed = true;
            }
            // An embed whose frame has not come yet is still trying.
            if (trying || free < embeds || doc.readyState === 'loading') return 'wait';
            if (!failed) return 'none';
            // A page with scripts of its own (elements, or handlers in attributes) may still make media
            // that plays: what failed so far is no verdict before its time.
            if (late) return 'failed';
            var scripted = doc.querySelector('script') ||
                doc.evaluate('count(//@*[starts-with(name(), "on")])', doc, null, XPathResult.NUMBER_TYPE,
                             null).numberValue > 0;
            return scripted ? 'wait' : 'failed';
        }
    };
    document.addEventListener('load', function (e) { loads.loaded.add(e.target); }, true);
    var addressOf = function (address) { return address.split(/[?#]/)[0]; };
    document.addEventListener('error', function (e) {
        loads.failed.add(e.target);
        var address = e.target.currentSrc || e.target.src || e.target.data;
        if (typeof address === 'string' && address) loads.broken[addressOf(address)] = true;
    }, true);
    document.addEventListener(events + 'moved', function (e) {
        if (loads.moved.indexOf(e.target) < 0) loads.moved.push(e.target);
    }, true);
    ['wait', 'failed', 'none'].forEach(function (state) {
        document.addEventListener(events + 'unseen-' + state, function () { loads.unseen = state; }, true);
    });
    // Whether the document shows the viewer one of the pictures at these addresses (but for their
    // query): a picture, an image input, an embed or object, an SVG image, or, for a picture a style
    // asked for, an element's background, in the document or an open shadow root. A picture
    // nothing shows (a beacon of no element, a hidden or one-pixel one) moves nothing.
    var showsAny = function (keys) {
        var wanted = function (address) {
            return typeof address === 'string' && address !== '' && keys.indexOf(addressOf(address)) >= 0;
        };
        var styled = keys.some(function (key) { return loads.timed.get(key).css; });
        var backgrounds = function (e) {
            var value = getComputedStyle(e).backgroundImage, found = /url\(\x22([^\x22]*)\x22\)/g, match;
            while (value && value !== 'none' && (match = found.exec(value)))
                if (wanted(match[1])) return true;
            return false;
        };
        var resolved = function (address) {
            try { return new URL(address, document.baseURI).href; } catch (x) { return ''; }
        };
        var showing = function (e) {
            switch (e.localName) {
            case 'img': return wanted(e.currentSrc || e.src);
            case 'input': return e.type === 'image' && wanted(e.src);
            case 'embed': return wanted(e.src);
            case 'object': return wanted(e.data);
            case 'image':
                return e.namespaceURI === 'http://www.w3.org/2000/svg' &&
                       wanted(resolved(e.getAttribute('href') || e.getAttribute('xlink:href') || ''));
            }
            return false;
        };
        // Pages are small, and only a picture asked for again and again is looked for at all; a
        // page of many thousands of elements is looked at in its first ones.
        var left = 20000;
        var look = function (root) {
            var all = root.querySelectorAll('*');
            for (var i = 0; i < all.length && left > 0; ++i, --left) {
                var e = all[i];
                if ((showing(e) || (styled && backgrounds(e))) && seen(e)) return true;
                if (e.shadowRoot && look(e.shadowRoot)) return true;
            }
            return false;
        };
        return look(document);
    };
    var tell = function (word) { console.log(token + ' ' + word); };
    var update = function () {};
    // What the document fetched, as the engine timed it, whoever asked for it (an element of any
    // kind, a style, a shadow root): the pictures of a stream keep coming, so it is timed at its
    // first one, without an end; a still asked for again (its address but for the query) is timed
    // at each asking, when it was asked for. Timed once is a still that came, which plays nothing;
    // so is one timed twice or thrice at once (a logo in two sizes, a counter's two pixels, a
    // preload for a sharper screen). The observer sees every timing, whatever the page does to the
    // engine's list of them; the list itself is read as well at every judgement, as the observer
    // hears of a timing a moment after it is listed.
    var noted = Object.create(null);
    var note = function (entries) {
        var more = false;
        for (var i = 0; i < entries.length; ++i) {
            var entry = entries[i], seenAs = entry.name + ' ' + entry.startTime;
            if (noted[seenAs] || !/^(img|css|image|embed|object|input)$/.test(entry.initiatorType)) continue;
            noted[seenAs] = more = true;
            if (entry.responseEnd === 0) loads.streams = true;
            var key = addressOf(entry.name), times = loads.timed.get(key);
            if (!times) {
                times = {count: 0, first: entry.startTime, last: entry.startTime, css: false};
                loads.timed.set(key, times);
            }
            ++times.count;
            times.first = Math.min(times.first, entry.startTime);
            times.last = Math.max(times.last, entry.startTime);
            if (entry.initiatorType === 'css') times.css = true;
        }
        return more;
    };
    loads.timings = function () {
        try { note(performance.getEntriesByType('resource')); } catch (e) {}
    };
    try {
        new PerformanceObserver(function (list) {
            if (note(list.getEntries())) update();
        }).observe({type: 'resource', buffered: true});
    } catch (e) {}
    if (window === window.top) {
        var name = new Uint32Array(4);
        crypto.getRandomValues(name);
        loads.id = Array.prototype.map.call(name, function (n) { return n.toString(16); }).join('-');
        var mark = /corvane-([0-9a-f]+)$/.exec(document.URL.slice(-64));
        tell('top ' + loads.id + ' ' + (mark ? mark[1] : '-'));
        return;
    }
    var said = '', played = false;
    update = function () {
        var now = loads.state(document);
        if (now === 'ok' && !played) {
            played = true;
            tell('shows');
        }
        if (now === said) return;
        said = now;
        for (var i = 0; i < window.top.frames.length; ++i)
            if (window.top.frames[i] === window) tell(i + ' ' + now);
    };
    update();
    window.addEventListener('load', update);
    // An element that loaded or failed (a picture, a frame; a stream's never ends the document's
    // load), a canvas that moves, and every step of a video or sound.
    ['load', 'error', events + 'moved', 'loadstart', 'loadeddata', 'canplay', 'playing', 'timeupdate', 'emptied',
     'abort', 'stalled', 'suspend'].forEach(function (name) {
        // A source that failed leaves its element without a source only after its error event.
        document.addEventListener(name, function () { update(); setTimeout(update, 0); }, true);
    });
})('%1', '%2'))";

// Run in the page's own world at the creation of every document, frames included, before any script
// of the page: media that plays counts wherever it is, also where the recorder cannot see it (a
// shadow root, open or closed, or a video or sound that no document holds, as web radios play with
// new Audio().play()). Every reference it uses is taken now, so nothing the page later puts in their
// place is called; the page's own events (not trusted) and a media element that merely says it has
// data count nothing. It tells the window once, with a token of its own: a page that forged its line
// would only have its own play counted. A frame of the page's origin that no document of its own was
// made for (a blank frame, whose realm has functions of its own) is taken in at once: its load event
// comes while it is put in, before any script can reach it. With events named after the token, it
// tells the recorder of a canvas that a script of the page draws on again and again (a moving
// picture; drawn once it is a still), and of how the media it sees and the recorder cannot (in a
// shadow root, or in no document) stand: still trying (nothing came yet), given up, or neither.
const char kPlaysRecorder[] = R"((function (token) {
    try {
        var apply = Reflect.apply, listen = EventTarget.prototype.addEventListener, con = console, log = console.log;
        var dispatch = EventTarget.prototype.dispatchEvent, NewEvent = Event, NewProxy = Proxy;
        var described = Object.getOwnPropertyDescriptor, make = Object.create, test = RegExp.prototype.test;
        var getter = function (proto, name) { return described(proto, name).get; };
        var readyState = getter(HTMLMediaElement.prototype, 'readyState');
        var networkState = getter(HTMLMediaElement.prototype, 'networkState');
        var mediaError = getter(HTMLMediaElement.prototype, 'error');
        var currentTime = getter(HTMLMediaElement.prototype, 'currentTime');
        var target = getter(Event.prototype, 'target');
        var connected = getter(Node.prototype, 'isConnected');
        var nodeType = getter(Node.prototype, 'nodeType');
        var rootOf = Node.prototype.getRootNode;
        var address = getter(Document.prototype, 'URL');
        var frameWindows = [getter(HTMLIFrameElement.prototype, 'contentWindow'),
                            getter(HTMLFrameElement.prototype, 'contentWindow'),
                            getter(HTMLObjectElement.prototype, 'contentWindow')];
        var has = WeakSet.prototype.has, add = WeakSet.prototype.add;
        var mapGet = WeakMap.prototype.get, mapSet = WeakMap.prototype.set;
        var listed = Array.prototype.indexOf, list = Array.prototype.push;
        var pictureAddress = getter(HTMLImageElement.prototype, 'currentSrc');
        var clock = performance, now = Performance.prototype.now;
        var watched = new WeakSet(), realms = new WeakSet(), moved = new WeakSet(), firstDrawn = new WeakMap();
        var shownAddress = new WeakMap();
        var names = ['loadeddata', 'playing', 'timeupdate'];
        var steps = ['loadstart', 'error', 'emptied', 'abort', 'stalled', 'suspend', 'loadedmetadata'];
        var events = 'corvane-' + token + '-';
        var doc = document;
        var told = false;
        var check = function (e) {
            if (told || e.isTrusted !== true) return;
            try {
                var m = apply(target, e, []);
                if (apply(readyState, m, []) < 2 && !(apply(currentTime, m, []) > 0)) return;
            } catch (x) {
                return; // not a media element's
            }
            told = true;
            apply(log, con, [token + ' plays']);
        };
        // Media the recorder cannot see (its root is no document), at most a few dozen of them.
        var unseen = [], unseenSaid = 'none';
        var judgeUnseen = function () {
            var state = 'none';
            for (var i = 0; i < unseen.length; ++i) {
                var m = unseen[i];
                if (apply(nodeType, apply(rootOf, m, []), []) === 9) continue; // in a document: the recorder's
                if (apply(readyState, m, []) >= 2 || apply(currentTime, m, []) > 0) continue; // plays: told
                if (apply(mediaError, m, []) || apply(networkState, m, []) === 3) {
                    if (state === 'none') state = 'failed';
                } else if (apply(networkState, m, []) === 2) {
                    state = 'wait';
                }
            }
            if (state === unseenSaid) return;
            unseenSaid = state;
            apply(dispatch, doc, [new NewEvent(events + 'unseen-' + state)]);
        };
        var step = function (e) {
            if (e.isTrusted !== true) return;
            var m = apply(target, e, []);
            try {
                apply(readyState, m, []);
            } catch (x) {
                return; // not a media element's (a source element's error)
            }
            if (apply(listed, unseen, [m]) < 0 && unseen.length < 64) apply(list, unseen, [m]);
            judgeUnseen();
        };
        // The first moving picture seen, told once: a canvas drawn again, or a picture that went on
        // loading other pictures of the same address but for its query, or of addresses made in the
        // page (a script that makes each picture of a stream an address of its own, which the
        // engine's timing does not see), again and again over time: three in all, the last a second
        // or more after the first. A placeholder that makes way for the picture is no stream, nor
        // is a picture whose address a script changed once (a logo swapped for a sharper one).
        var indexOf = String.prototype.indexOf, slice = String.prototype.slice;
        var made = function (a) { return apply(indexOf, a, ['blob:']) === 0 || apply(indexOf, a, ['data:']) === 0; };
        var bare = function (a) {
            var query = apply(indexOf, a, ['?']), fragment = apply(indexOf, a, ['#']), end = a.length;
            if (query >= 0) end = query;
            if (fragment >= 0 && fragment < end) end = fragment;
            return apply(slice, a, [0, end]);
        };
        var sameStream = function (a, b) { return (made(a) && made(b)) || bare(a) === bare(b); };
        var moves = function (element) {
            if (apply(has, moved, [element])) return;
            apply(add, moved, [element]);
            apply(dispatch, element, [new NewEvent(events + 'moved', {composed: true})]);
        };
        var pictureLoaded = function (e) {
            if (e.isTrusted !== true) return;
            var picture = apply(target, e, []), address;
            try {
                address = apply(pictureAddress, picture, []);
            } catch (x) {
                return; // no picture's
            }
            var at = apply(now, clock, []), shown = apply(mapGet, shownAddress, [picture]);
            if (shown !== undefined && shown.address === address) return;
            if (shown === undefined || !sameStream(shown.address, address)) {
                shown = make(null);
                shown.count = 0;
                shown.first = at;
                apply(mapSet, shownAddress, [picture, shown]);
            }
            shown.address = address;
            ++shown.count;
            if (shown.count >= 3 && at - shown.first >= 1000 && apply(connected, picture, [])) moves(picture);
        };
        var takeFrame;
        var watch = function (node, capture) {
            if (apply(has, watched, [node])) return;
            apply(add, watched, [node]);
            for (var i = 0; i < names.length; ++i) apply(listen, node, [names[i], check, capture]);
            if (node !== window) {
                for (var j = 0; j < names.length; ++j) apply(listen, node, [names[j], step, capture]);
                for (var k = 0; k < steps.length; ++k) apply(listen, node, [steps[k], step, capture]);
            }
            apply(listen, node, ['load', takeFrame, true]);
            apply(listen, node, ['load', pictureLoaded, true]);
        };
        var wrap = function (proto, name, before, after) {
            var trap = make(null);
            trap.apply = function (fn, self, args) {
                try { if (before) before(self); } catch (x) {}
                var result = apply(fn, self, args);
                try { if (after) after(self, result); } catch (x) {}
                return result;
            };
            proto[name] = new NewProxy(proto[name], trap);
        };
        // A canvas drawn on again a moment after it was first drawn on moves; drawn in one go it is a
        // still.
        var drew = function (canvas) {
            if (!canvas || apply(has, moved, [canvas]) || !apply(connected, canvas, [])) return;
            var at = apply(now, clock, []), first = apply(mapGet, firstDrawn, [canvas]);
            if (first === undefined) {
                apply(mapSet, firstDrawn, [canvas, at]);
                return;
            }
            if (at - first >= 50) moves(canvas);
        };
        var draws = [
            ['CanvasRenderingContext2D', 'fillRect', 'strokeRect', 'fill', 'stroke', 'fillText', 'strokeText',
             'drawImage', 'putImageData'],
            ['WebGLRenderingContext', 'drawArrays', 'drawElements'],
            ['WebGL2RenderingContext', 'drawArrays', 'drawElements', 'drawArraysInstanced', 'drawElementsInstanced',
             'drawRangeElements'],
            ['ImageBitmapRenderingContext', 'transferFromImageBitmap']
        ];
        var drawing = function (context) {
            var canvasOf = getter(context.prototype, 'canvas');
            return function (self) { drew(apply(canvasOf, self, [])); };
        };
        // Every realm the page's scripts can call into: this document's, and each blank frame's.
        var takeRealm = function (win) {
            if (apply(has, realms, [win])) return;
            apply(add, realms, [win]);
            // Events of the document's own media pass the window on their way down; those of a
            // shadow root's stop at the root, and an element outside every document has only itself.
            watch(win, true);
            // A load event passes the document on its way down, not the window.
            apply(listen, win.document, ['load', takeFrame, true]);
            apply(listen, win.document, ['load', pictureLoaded, true]);
            wrap(win.Element.prototype, 'attachShadow', null, function (self, root) { watch(root, true); });
            wrap(win.HTMLMediaElement.prototype, 'play', function (element) { watch(element, false); }, null);
            for (var i = 0; i < draws.length; ++i) {
                try {
                    var context = win[draws[i][0]], after = drawing(context);
                    for (var j = 1; j < draws[i].length; ++j)
                        if (typeof context.prototype[draws[i][j]] === 'function')
                            wrap(context.prototype, draws[i][j], null, after);
                } catch (x) {}
            }
        };
        // A frame's load event: a blank one's comes while it is put in, before any script can reach
        // its realm. A frame with a page of its own has this script already.
        takeFrame = function (e) {
            var element = apply(target, e, []), win = null;
            for (var i = 0; i < frameWindows.length && !win; ++i) {
                try { win = apply(frameWindows[i], element, []); } catch (x) {}
            }
            try {
                if (win && apply(test, /^about:/, [apply(address, win.document, [])])) takeRealm(win);
            } catch (x) {} // another origin's
        };
        takeRealm(window);
    } catch (e) {}
})('%1'))";

// Run in the same world as the recorder, so the page's scripts can neither see nor change the
// answer. A check runs in whatever document the view holds at that moment: the one shown before
// (about:blank, an earlier page) until the new one has come, or another one the page went on to.
// Only the play's document answers (said.of holds its name: the one whose recorder said the page's
// mark at its creation, or the last one the page went on to by itself since); any other answers
// "elsewhere". Its elements are judged as they are parsed, not once the whole page has loaded (a
// script from a host that never answers holds that forever), by the recorder's one judgement: "ok"
// once something plays, "wait" while something still tries, "failed" once something gave up and
// nothing else tries or plays, "none" when nothing the program knows of did either. A frame, object
// or embed is judged by its document: read here when it is of this page's origin, else taken from
// what that frame said (handed in as said). said.late: the page's time is up, and it was left to
// the viewer then.
const char kMediaState[] = R"((function (said) {
    var loads = window.corvaneLoads;
    if (!loads || !said.of || said.of !== loads.id) return 'elsewhere';
    if (location.protocol === 'chrome-error:' || loads.isMedia(document) || loads.isPicture(document))
        return loads.state(document);
    var words = function (win) {
        for (var j = 0; j < frames.length; ++j)
            if (frames[j] === win) return said.frames[j] || 'wait';
        return 'wait';
    };
    var frame = function (win, blankLoaded) {
        var doc = null;
        try { doc = win.document; } catch (e) {}
        if (!doc) return words(win);
        // No recorder runs in a blank document: a frame's first one, while its page is still to
        // come, or a blank page that loaded.
        if (doc.URL === 'about:blank') return blankLoaded ? 'ok' : 'wait';
        // A frame of this origin is read here; a frame of its own that plays spoke.
        var state = loads.state(doc);
        return state !== 'ok' && words(win) === 'ok' ? 'ok' : state;
    };
    return loads.judge(document, frame, said.late === true);
})(%1))";

// A web page's document, asked in the recorder's world once its load stopped or its time ran out,
// with its address: the engine's error page ("error"), a media or picture document with what its
// media or picture shows (its load stops as soon as its media element takes the address over; a
// stream of pictures never ends it), or a page ("page").
const char kPageState[] = R"((function () {
    var loads = window.corvaneLoads;
    var kind = location.protocol === 'chrome-error:' ? 'error'
             : loads && (loads.isMedia(document) || loads.isPicture(document)) ? loads.state(document) : 'page';
    return kind + ' ' + location.href;
})())";

// Markup that writes a shadow root itself: a template element with the attribute that makes it one
// (the name the engine reads, and the one of the standard). What plays in it no script of ours sees;
// a script that merely reads a shadow root (el.shadowRoot) writes none.
bool writesShadowRoot(const QString& html)
{
    static const QRegularExpression shadowTemplate(
        QStringLiteral(R"(<template\b[^>]*\sshadowroot(?:mode)?(?=[\s=/>]))"),
        QRegularExpression::CaseInsensitiveOption);
    return shadowTemplate.match(html).hasMatch();
}

bool sameAddress(const QUrl& a, const QUrl& b)
{
    const auto plain = QUrl::StripTrailingSlash | QUrl::NormalizePathSegments | QUrl::RemoveFragment;
    return a.adjusted(plain) == b.adjusted(plain);
}

QString waitingText()
{
    return modLanguages::captionOr(QStringLiteral("MSG_MOVIE02"),
                                   QStringLiteral("Connecting to the video... Press Esc to stop."));
}

QString videoNotPlayed()
{
    return modLanguages::captionOr(QStringLiteral("MSG_PLAY01"),
                                   QStringLiteral("This video could not be played. The address may be wrong, the "
                                                  "server may not answer, or the format is not supported."));
}

} // namespace

using modTV::pageNotOpened;

int frmPlayerWeb::pageTimeout()
{
    return s_pageTimeoutMs;
}

void frmPlayerWeb::setPageTimeout(int ms)
{
    s_pageTimeoutMs = ms;
}

void frmPlayerWeb::holdPageWordsUntilTimeUp(bool hold)
{
    s_holdWords = hold;
}

frmPlayerWeb::frmPlayerWeb()
{
    setObjectName(QStringLiteral("frmPlayerWeb"));
    setWindowTitle(QStringLiteral("Player"));
    resize(600, 400);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setStyleSheet(QStringLiteral("frmPlayerWeb { background: black; }"));
    MenuBarEmpty::carry(this);

    HTMLViewer1 = new HTMLViewer(this);
    HTMLViewer1->setObjectName(QStringLiteral("HTMLViewer1"));
    // Black is the window's and the Embedded Media page's; a web page without a background of its
    // own is shown on white (the viewer sets that for every page it loads by address).
    HTMLViewer1->page()->setBackgroundColor(Qt::black);
    HTMLViewer1->setLocalPageBackground(Qt::black);
    setCentralWidget(HTMLViewer1);
    m_token = HTMLViewer::randomName();
    m_playsToken = HTMLViewer::randomName();
    QWebEngineScript recorder;
    recorder.setName(QStringLiteral("corvaneLoads"));
    recorder.setInjectionPoint(QWebEngineScript::DocumentCreation);
    recorder.setWorldId(QWebEngineScript::ApplicationWorld);
    recorder.setRunsOnSubFrames(true);
    recorder.setSourceCode(
        QString::fromLatin1(kLoadRecorder).arg(m_token, QLatin1String("corvane-") + m_playsToken + QLatin1Char('-')));
    HTMLViewer1->page()->scripts().insert(recorder);
    QWebEngineScript plays;
    plays.setName(QStringLiteral("corvanePlays"));
    plays.setInjectionPoint(QWebEngineScript::DocumentCreation);
    plays.setWorldId(QWebEngineScript::MainWorld);
    plays.setRunsOnSubFrames(true);
    plays.setSourceCode(QString::fromLatin1(kPlaysRecorder).arg(m_playsToken));
    HTMLViewer1->page()->scripts().insert(plays);
    connect(HTMLViewer1, &HTMLViewer::ConsoleMessage, this, &frmPlayerWeb::consoleMessage);
    // The engine hears the page's sound, whatever makes it (also without a sound device).
    connect(HTMLViewer1->page(), &QWebEnginePage::recentlyAudibleChanged, this, [this](bool audible) {
        if (audible)
            mediaPlays();
    });

    // Over the viewer, not beside it: the Embedded Media page is sized to the viewer's height.
    m_statusLine = playback::makeWaitLine(this);
    // The view's first load adds the widget the page is drawn in, and the window system window is
    // made anew to draw it; under a window manager the new one forgets the maximised or full-screen
    // state asked for. Loaded now, before the window is shown, the window is made once.
    HTMLViewer1->load(QUrl(QStringLiteral("about:blank")));

    connect(HTMLViewer1->page(), &QWebEnginePage::loadingChanged, this, &frmPlayerWeb::loadingChanged);
    connect(HTMLViewer1, &HTMLViewer::LoadRequested, this, [this] {
        if (HTMLViewer1->showsLocalPage())
            return; // showEmbedPage follows its own page
        // A web page: followed from now on, until it has come or pageTimeout() has passed.
        if (!m_ownLoad)
            m_play = modTV::pendingPlay(modTV::OpenedIn::Web);
        ++m_pageSerial;
        forgetFrames();
        m_failedOnce = false;
        m_pageStarted = false;
        m_settled = false;
        m_timeUp = false;
        m_madeLate = false;
        m_leftOpen = false;
        m_holdingWords = s_holdWords;
        m_heldWords.clear();
        m_lateCheck->stop();
        startPageClock();
        showWaiting(HTMLViewer1->requestedUrl());
        checkWhatShows(m_pageSerial);
    });

    m_pageClock = new QTimer(this);
    m_pageClock->setSingleShot(true);
    connect(m_pageClock, &QTimer::timeout, this, &frmPlayerWeb::pageTimedOut);
    // After the page's own handling of its time, whatever was held of its words is said.
    connect(m_pageClock, &QTimer::timeout, this, [this] {
        m_holdingWords = false;
        for (const QString& message : std::exchange(m_heldWords, {}))
            consoleMessage(message);
    });
    m_lateCheck = new QTimer(this);
    m_lateCheck->setSingleShot(true);
    m_lateCheck->setInterval(kMediaCheckMs);
    connect(m_lateCheck, &QTimer::timeout, this, [this] { checkWhatShows(m_pageSerial); });
    // While the page's own box waits for the user, the page waits too (its scripts stand still):
    // the time the user takes to answer is not the page's.
    connect(HTMLViewer1, &HTMLViewer::PageDialogOpened, this, [this] {
        if (m_pageClock->isActive()) {
            m_clockLeft = m_pageClock->remainingTime();
            m_pageClock->stop();
        }
    });
    connect(HTMLViewer1, &HTMLViewer::PageDialogClosed, this, [this] {
        if (m_clockLeft >= 0 && !m_settled && !HTMLViewer1->pageDialogOpen())
            m_pageClock->start(m_clockLeft);
        if (!HTMLViewer1->pageDialogOpen())
            m_clockLeft = -1;
    });

    playback::closeOnEscape(this);

    timLoad = new QTimer(this);
    timLoad->setObjectName(QStringLiteral("timLoad"));
    timLoad->setSingleShot(true);
    timLoad->setInterval(1000);
    connect(timLoad, &QTimer::timeout, this, &frmPlayerWeb::timLoad_Action);
    timLoad->start();
}

frmPlayerWeb::~frmPlayerWeb()
{
    // Gone before its page came (deleted without a close): nothing was watched.
    if (!m_settled) {
        m_settled = true;
        modTV::playFailed(modTV::OpenedIn::Web, m_play);
    }
    // The page answers its pending media checks while it is destroyed. The view goes first, while
    // the window is still whole, its signals no longer reach the window, and every answer finds
    // that its page is no longer shown.
    ++m_pageSerial;
    HTMLViewer1->page()->disconnect(this);
    HTMLViewer1->disconnect(this);
    delete HTMLViewer1;
    HTMLViewer1 = nullptr;
}

void frmPlayerWeb::Event_Open()
{
    playback::openPlayerWindow(this);
}

void frmPlayerWeb::waitForFinalSize()
{
    playback::waitForFinalSize(this);
}

void frmPlayerWeb::startPageClock()
{
    m_clockLeft = -1;
    // The page's own time, and never beyond what is left of its play's.
    const QDeadlineTimer play = modTV::playDeadline(modTV::OpenedIn::Web);
    qint64 left = s_pageTimeoutMs;
    if (!play.isForever() && m_play == modTV::pendingPlay(modTV::OpenedIn::Web))
        left = qBound<qint64>(0, play.remainingTime(), left);
    m_pageClock->start(int(left));
}

void frmPlayerWeb::showEmbedPage(const QString& file, const QString& html, const QString& pageUrl)
{
    ++m_pageSerial;
    m_play = modTV::pendingPlay(modTV::OpenedIn::Web);
    m_fallback = HTMLViewer::webAddress(pageUrl).isEmpty() ? QString() : pageUrl;
    m_settled = false;
    m_failedOnce = false;
    m_timeUp = false;
    m_madeLate = false;
    m_leftOpen = false;
    m_holdingWords = s_holdWords;
    m_heldWords.clear();
    m_lateCheck->stop();
    m_embedHidesMedia = writesShadowRoot(html);
    forgetFrames();
    startPageClock();
    HTMLViewer1->LoadPage(file, QUrl(m_fallback), html);
    showWaiting(QUrl(m_fallback));
    // Asked from now on, whatever the view reports meanwhile: only the page's own answer counts, and
    // its load finishing before or after an older one's makes no difference.
    checkWhatShows(m_pageSerial);
}

void frmPlayerWeb::checkWhatShows(quint64 serial)
{
    QPointer<frmPlayerWeb> self(this);
    auto answered = [self, serial](const QVariant& answer) {
        if (self)
            self->whatShows(serial, answer.toString());
    };
    QJsonObject frames;
    for (auto it = m_frameWords.cbegin(); it != m_frameWords.cend(); ++it)
        frames.insert(QString::number(it.key()), it.value());
    const QJsonObject said{
        {QStringLiteral("of"), m_framesOf}, {QStringLiteral("frames"), frames}, {QStringLiteral("late"), m_leftOpen}};
    const QString check =
        QString::fromLatin1(kMediaState).arg(QString::fromUtf8(QJsonDocument(said).toJson(QJsonDocument::Compact)));
    HTMLViewer1->page()->runJavaScript(check, QWebEngineScript::ApplicationWorld, answered);
}

void frmPlayerWeb::consoleMessage(const QString& message)
{
    if (m_holdingWords) {
        m_heldWords.append(message);
        return;
    }
    if (message.size() == m_playsToken.size() + 6 && message.startsWith(m_playsToken) &&
        message.endsWith(QLatin1String(" plays"))) {
        mediaPlays();
        return;
    }
    // Only the recorder knows the token: any other line is the page's own.
    if (message.size() <= m_token.size() || !message.startsWith(m_token) ||
        message.at(m_token.size()) != QLatin1Char(' '))
        return;
    const QStringList words = message.mid(m_token.size() + 1).split(QLatin1Char(' '));
    if (words.size() == 3 && words[0] == QLatin1String("top")) {
        // The play's first document is the Embedded Media page created at the address of its mark,
        // or the first one of a page by address whose load began; any top document before it is an
        // older page's. Every one after it is a page the play went on to by itself (a script's
        // navigation, a meta refresh): still the play. What frames said before belongs to the
        // document it replaced.
        const bool first =
            HTMLViewer1->showsLocalPage() ? words[2] == HTMLViewer1->pageMark() : m_pageStarted && !m_playDocs;
        if (!first && !m_playDocs)
            return;
        m_movedOn = !first;
        m_playDocs = true;
        m_framesOf = words[1];
        m_frameWords.clear();
        m_lastState.clear();
        m_answered = false;
        m_failedOnce = false;
        // Made only after its time was up: its time starts now.
        if (first && m_madeLate && !m_timeUp && !m_settled)
            m_pageClock->start(lateStartTime());
        return;
    }
    if (words.size() == 1 && words[0] == QLatin1String("shows")) {
        framePlays();
        return;
    }
    if (words.size() != 2)
        return;
    bool isIndex = false;
    const int index = words[0].toInt(&isIndex);
    static const QStringList states{QStringLiteral("ok"), QStringLiteral("failed"), QStringLiteral("wait"),
                                    QStringLiteral("none")};
    if (isIndex && index >= 0 && !m_framesOf.isEmpty() && states.contains(words[1]))
        m_frameWords.insert(index, words[1]);
}

void frmPlayerWeb::mediaPlays()
{
    if (m_playDocs && !m_settled)
        settle(true);
}

void frmPlayerWeb::framePlays()
{
    if (!m_playDocs || m_settled)
        return;
    // A frame of the Embedded Media page plays: so does the page. On a page by address it only ends
    // the waiting line: the end of the page's load tells its status.
    if (HTMLViewer1->showsLocalPage())
        settle(true);
    else
        m_statusLine->hide();
}

void frmPlayerWeb::forgetFrames()
{
    m_framesOf.clear();
    m_frameWords.clear();
    m_playDocs = false;
    m_movedOn = false;
    m_lastState.clear();
    m_answered = false;
}

void frmPlayerWeb::checkStoppedPage(quint64 serial, const QUrl& address)
{
    QPointer<frmPlayerWeb> self(this);
    auto answered = [self, serial, address](const QVariant& answer) {
        if (!self || serial != self->m_pageSerial || self->m_settled || self->HTMLViewer1->showsLocalPage())
            return;
        const QString text = answer.toString();
        const QString state = text.section(QLatin1Char(' '), 0, 0);
        // Another document (an older one, the load having stopped before anything came): the page
        // clock decides.
        if (!sameAddress(QUrl(text.section(QLatin1Char(' '), 1)), address))
            return;
        // As on the Embedded Media page, only a second "failed" in a row is media that gave up.
        const bool failedBefore = self->m_failedOnce;
        self->m_failedOnce = state == QLatin1String("failed");
        // Its media waits for the viewer, or its still came: the page came.
        if (state == QLatin1String("ok") || state == QLatin1String("none")) {
            self->settle(true);
        } else if (self->m_failedOnce && failedBefore) {
            self->settle(false, videoNotPlayed());
        } else if (self->m_failedOnce || state == QLatin1String("wait")) {
            QTimer::singleShot(kMediaCheckMs, self, [self, serial, address] {
                if (self && serial == self->m_pageSerial)
                    self->checkStoppedPage(serial, address);
            });
        }
    };
    HTMLViewer1->page()->runJavaScript(QString::fromLatin1(kPageState), QWebEngineScript::ApplicationWorld, answered);
}

void frmPlayerWeb::whatShows(quint64 serial, const QString& state)
{
    // Another page came meanwhile: this answer is about a page no longer shown.
    if (serial != m_pageSerial || m_settled)
        return;
    if (!HTMLViewer1->showsLocalPage()) {
        // A page by address: the end of its load (which tells the status of its answer), media that
        // plays or its time decide the play. Something of it that shows meanwhile (a camera's
        // picture in a frame, whose stream holds the page's load for ever) ends the waiting.
        if (state == QLatin1String("ok")) {
            m_statusLine->hide();
            return;
        }
        QTimer::singleShot(kMediaCheckMs, this, [this, serial] {
            if (serial == m_pageSerial)
                checkWhatShows(serial);
        });
        return;
    }
    // A document that is not the play's (the page shown before it, the next one the page went on
    // to before it said so) says nothing of the play: it is no answer.
    const bool answered = state != QLatin1String("elsewhere");
    if (answered) {
        m_lastState = state;
        m_answered = true;
    }
    if (state == QLatin1String("ok")) {
        settle(true);
        return;
    }
    // A media element that has just been parsed shows "no source" for a moment, before it starts
    // loading its source: only a second "failed" in a row is an element that gave up.
    const bool failedBefore = m_failedOnce;
    m_failedOnce = state == QLatin1String("failed");
    // Left to the viewer at its bound: it counts once something of it plays, and a failure it then
    // shows (scripts of its own no longer defer it: their time is up) is told, as it would have been
    // at the bound; something that still tries is no news.
    if (m_leftOpen) {
        if (m_failedOnce && failedBefore && failureIsEvidence())
            settle(false, videoNotPlayed());
        else if (!m_lateCheck->isActive())
            m_lateCheck->start();
        return;
    }
    if (m_failedOnce && failedBefore) {
        // The page the media came from is shown whole instead, and its own load decides the play,
        // while the play has time left for that load: past it (a page the engine made only after
        // the play's time) the page would be said not to open at once, and what failed is told.
        if (!m_fallback.isEmpty() && !modTV::playDeadline(modTV::OpenedIn::Web).hasExpired()) {
            const QString page = m_fallback;
            m_fallback.clear();
            m_ownLoad = true;
            HTMLViewer1->LoadURL(page);
            m_ownLoad = false;
            emit fellBackToPage(page);
        } else {
            settle(false, videoNotPlayed());
        }
        return;
    }
    // At the bound the first answer decides; until the play's document answers, it is asked again
    // (no answer can come while no document of the play has said its name: nothing is known).
    if (m_timeUp && (answered || !m_playDocs)) {
        endOfTime();
        return;
    }
    // Still trying, or the page not there yet: asked again until the page clock ends the wait.
    QTimer::singleShot(kMediaCheckMs, this, [this, serial] {
        if (serial == m_pageSerial)
            checkWhatShows(serial);
    });
}

void frmPlayerWeb::loadingChanged(const QWebEngineLoadingInfo& info)
{
    if (HTMLViewer1->showsLocalPage())
        return;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // An older load (about:blank of a new window, a page asked for before) may still report;
        // only the one asked for last is followed.
        if (!sameAddress(info.url(), HTMLViewer1->requestedUrl()))
            return;
        m_pageStarted = true;
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // A media document stops its own load once its media element has taken the address over:
        // it opened once its media has data, not when the load stopped.
        if (m_pageStarted && !m_settled)
            checkStoppedPage(m_pageSerial, info.url());
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        if (m_pageStarted)
            settle(true);
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        break;
    }
    if (!m_pageStarted)
        return;
    switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
    case QWebEngineLoadingInfo::DnsErrorDomain:
    case QWebEngineLoadingInfo::CertificateErrorDomain:
    case QWebEngineLoadingInfo::HttpErrorDomain: // the network's, not a status the server sent
        // A page the server never sent (no such host, refused, a broken certificate) is told.
        settle(false, pageNotOpened(info.url(), info.errorString()));
        return;
    case QWebEngineLoadingInfo::HttpStatusCodeDomain:
        // The server sent a page: shown, it speaks for itself. An error status (a missing episode)
        // is no play; any other is.
        settle(info.errorCode() < 400);
        return;
    default:
        // Stopped by a newer load or by the window's close.
        return;
    }
}

void frmPlayerWeb::pageTimedOut()
{
    if (m_settled)
        return;
    // The engine hears the play's page: it plays, whatever the page's tree shows.
    if (m_playDocs && HTMLViewer1->page()->recentlyAudible()) {
        settle(true);
        return;
    }
    if (HTMLViewer1->showsLocalPage()) {
        // After the bound no document of the play answered within the page's time again (the view
        // holds one that never says its name): what the last answer said decides.
        if (m_timeUp) {
            endOfTime();
            return;
        }
        if (!m_playDocs && !m_madeLate) {
            // The engine has not made the play's page yet (a machine too busy for it): what the
            // page asks for has had none of its time, which starts once the page is made. Should
            // it not be made within that time either, nothing of it is known.
            m_madeLate = true;
            m_pageClock->start(lateStartTime());
            return;
        }
        // The last check may be half a second old: the page is asked once more, and its answer
        // decides (or the last one, should it not answer within a check's time). A page that has
        // not answered yet at all (a busy machine) is judged by its first answer, however late.
        const quint64 serial = m_pageSerial;
        m_timeUp = true;
        checkWhatShows(serial);
        QTimer::singleShot(kMediaCheckMs, this, [this, serial] {
            if (serial == m_pageSerial && m_answered)
                endOfTime();
        });
        m_pageClock->start(lateStartTime());
        return;
    }
    const QUrl address = HTMLViewer1->requestedUrl();
    // The page is in the history, or a document of it was created: either the server answered and
    // only parts of it are late (it opened, also when it went on to another page by itself), or the
    // engine's own error page stands there and its failure is still on its way, or a media document
    // waits for its media. The document tells them apart: an error page lives at an address of the
    // engine's own, and media that never had data did not play.
    if (m_playDocs ||
        (sameAddress(HTMLViewer1->page()->url(), address) && HTMLViewer1->page()->history()->currentItemIndex() >= 0 &&
         sameAddress(HTMLViewer1->page()->history()->currentItem().url(), address))) {
        QPointer<frmPlayerWeb> self(this);
        const quint64 serial = m_pageSerial;
        HTMLViewer1->page()->runJavaScript(QString::fromLatin1(kPageState), QWebEngineScript::ApplicationWorld,
                                           [self, serial, address](const QVariant& answer) {
                                               if (!self || serial != self->m_pageSerial || self->m_settled)
                                                   return;
                                               const QString state = answer.toString().section(QLatin1Char(' '), 0, 0);
                                               if (state == QLatin1String("error"))
                                                   self->settle(false, pageNotOpened(address, QString()));
                                               else if (state == QLatin1String("wait") ||
                                                        state == QLatin1String("failed"))
                                                   self->settle(false, videoNotPlayed());
                                               else
                                                   self->settle(true);
                                           });
        return;
    }
    HTMLViewer1->stop();
    settle(false, pageNotOpened(address, QString()));
}

void frmPlayerWeb::endOfTime()
{
    if (m_settled || m_leftOpen)
        return;
    // The play failed only on evidence: the last check saw something it asked for still with nothing
    // to show (no answer, or headers and then nothing, within its time), or given up (its own error,
    // the engine's error page). Anything else (a still that came once, whatever the program cannot
    // look into: a kind of element or a style of its own, a canvas a worker draws) may be what the
    // viewer watches: the window is left to the user, nothing is told and nothing counts. So is embed
    // HTML that writes a shadow root in its markup, whose silent video no script sees. The page is
    // the program's own, written from memory: its file's address would tell the user nothing.
    const bool failed = m_lastState == QLatin1String("wait") || m_lastState == QLatin1String("failed");
    if (failed && failureIsEvidence()) {
        settle(false, videoNotPlayed());
        return;
    }
    // Whatever of it plays later, while the window shows it, still counts it (once), and a failure
    // it shows later, with nothing of it playing, is still told: the page stays followed, its
    // waiting line gone and its clock stopped.
    m_pageClock->stop();
    m_statusLine->hide();
    m_leftOpen = true;
    m_lateCheck->start();
    modTV::playLeftOpen(modTV::OpenedIn::Web, m_play);
}

bool frmPlayerWeb::failureIsEvidence() const
{
    return m_movedOn || !m_embedHidesMedia;
}

int frmPlayerWeb::lateStartTime()
{
    return qMin(s_pageTimeoutMs, modTV::playTimeout());
}

void frmPlayerWeb::showWaiting(const QUrl& address)
{
    QString text = waitingText();
    if (!address.isEmpty())
        text += QLatin1Char('\n') + platform::shownLine(platform::addressText(address));
    m_statusLine->setText(text);
    placeStatusLine();
    m_statusLine->show();
    m_statusLine->raise();
}

void frmPlayerWeb::placeStatusLine()
{
    // A band across the middle of the viewer, as high as its text needs.
    const QRect area = HTMLViewer1->geometry();
    const int height = qMin(area.height(), m_statusLine->heightForWidth(area.width()));
    m_statusLine->setGeometry(area.x(), area.y() + (area.height() - height) / 2, area.width(), height);
}

void frmPlayerWeb::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (m_statusLine->isVisible())
        placeStatusLine();
}

void frmPlayerWeb::settle(bool opened, const QString& failure)
{
    m_pageClock->stop();
    m_lateCheck->stop();
    m_statusLine->hide();
    if (m_settled)
        return;
    m_settled = true;
    if (opened) {
        modTV::playOpened(modTV::OpenedIn::Web, m_play);
        return;
    }
    // A play the user has since replaced by another is over: what became of its page is no news to
    // anyone, and the window is left as it is for the newer play (or the user) to take.
    const bool replaced = m_play != 0 && modTV::pendingPlay(modTV::OpenedIn::Web) != m_play;
    modTV::playFailed(modTV::OpenedIn::Web, m_play);
    if (failure.isEmpty() || replaced)
        return;
    // A window that shows nothing (a spinner, the engine's error page) is of no use behind the
    // message: it goes, and the message is told over the window the user came from, once the
    // viewer's own signal has returned.
    const QString title = windowTitle();
    close();
    QTimer::singleShot(0, qApp, [failure, title] { platform::msgBox(failure, title); });
}

void frmPlayerWeb::timLoad_Action()
{
    // Some pages are stored with blanks in their address; the first load shows them as given.
    if (tempFeed && tempFeed->URL.contains(QLatin1Char(' '))) {
        m_ownLoad = true;
        HTMLViewer1->LoadURL(QString(tempFeed->URL).replace(QLatin1Char(' '), QLatin1String("%20")));
        m_ownLoad = false;
    }
}

void frmPlayerWeb::closeEvent(QCloseEvent* event)
{
    timLoad->stop();
    m_pageClock->stop();
    m_lateCheck->stop();
    m_statusLine->hide();
    // Closed before its page came: nothing was watched.
    if (!m_settled) {
        m_settled = true;
        modTV::playFailed(modTV::OpenedIn::Web, m_play);
    }
    // The window goes at the next turn of the event loop: the page stops loading now, and no
    // media check of it runs any more.
    ++m_pageSerial;
    HTMLViewer1->stop();
    playback::host().setPlayerWebOpen(false);
    event->accept();
}
