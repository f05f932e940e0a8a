#!/usr/bin/env python3
"""Draws the program's pictures into resources/.

Each icon is a small flat SVG drawing rendered with ImageMagick (`convert`). Pictures that the
program masks get a companion mask file: grey levels where black keeps a pixel and white makes it
transparent. Run from anywhere: python3 resources/tools/make_pictures.py
"""
import math
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.dirname(HERE)

BLUE = "#2f6fd0"
DARK = "#22303f"
ORANGE = "#f2a626"
GREEN = "#2e9e4f"
RED = "#d64541"
GREY = "#9aa3ad"
WHITE = "#ffffff"


def svg(body, view=32):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{view}" height="{view}" '
            f'viewBox="0 0 {view} {view}">{body}</svg>')


def star(fill, stroke):
    pts = "16,2 20.1,11.2 30,12.1 22.5,18.7 24.8,28.5 16,23.3 7.2,28.5 9.5,18.7 2,12.1 11.9,11.2"
    return f'<polygon points="{pts}" fill="{fill}" stroke="{stroke}" stroke-width="1.5" stroke-linejoin="round"/>'


def play_mark(fill):
    return (f'<circle cx="16" cy="16" r="14" fill="{fill}" stroke="{DARK}" stroke-width="1.5"/>'
            f'<polygon points="12,9 24,16 12,23" fill="{WHITE}"/>')


def globe(fill):
    return (f'<circle cx="16" cy="16" r="13" fill="{fill}" stroke="{DARK}" stroke-width="1.5"/>'
            f'<ellipse cx="16" cy="16" rx="6" ry="13" fill="none" stroke="{WHITE}" stroke-width="1.6"/>'
            f'<line x1="3" y1="16" x2="29" y2="16" stroke="{WHITE}" stroke-width="1.6"/>'
            f'<line x1="5" y1="9.5" x2="27" y2="9.5" stroke="{WHITE}" stroke-width="1.2"/>'
            f'<line x1="5" y1="22.5" x2="27" y2="22.5" stroke="{WHITE}" stroke-width="1.2"/>')


def gear(fill):
    # Eight teeth: the outline alternates between an outer and an inner radius.
    points = []
    for tooth in range(8):
        centre = tooth * math.pi / 4
        for offset, radius in ((-0.30, 10.5), (-0.17, 14.5), (0.17, 14.5), (0.30, 10.5)):
            a = centre + offset
            points.append(f"{16 + radius * math.cos(a):.2f},{16 + radius * math.sin(a):.2f}")
    return (f'<polygon points="{" ".join(points)}" fill="{fill}" stroke="{DARK}" stroke-width="1.2"/>'
            f'<circle cx="16" cy="16" r="10.5" fill="{fill}"/>'
            f'<circle cx="16" cy="16" r="4.5" fill="{WHITE}" stroke="{DARK}" stroke-width="1.2"/>')


ICONS = {
    # menu icons
    "v_1_0907": (16, f'<rect x="5" y="3" width="14" height="26" rx="1.5" fill="{GREY}" stroke="{DARK}" stroke-width="1.5"/>'
                     f'<polygon points="17,16 29,16 25,11 25,21 29,16" fill="{RED}" stroke="{RED}" stroke-width="2" stroke-linejoin="round"/>'
                     f'<rect x="15" y="14" width="10" height="4" fill="{RED}"/>'),
    "v_1_0709": (16, f'<path d="M 10 12 L 20 12 A 8 8 0 0 1 20 28 L 12 28" fill="none" stroke="{BLUE}" stroke-width="4" stroke-linecap="round"/>'
                     f'<polygon points="2,12 12,3 12,21" fill="{BLUE}"/>'),
    "v_1_0608": (16, f'<line x1="8" y1="3" x2="22" y2="22" stroke="{DARK}" stroke-width="3" stroke-linecap="round"/>'
                     f'<line x1="24" y1="3" x2="10" y2="22" stroke="{DARK}" stroke-width="3" stroke-linecap="round"/>'
                     f'<circle cx="8" cy="25" r="4.5" fill="none" stroke="{RED}" stroke-width="3"/>'
                     f'<circle cx="24" cy="25" r="4.5" fill="none" stroke="{RED}" stroke-width="3"/>'),
    "v_1_0610": (16, f'<rect x="4" y="3" width="16" height="20" rx="1.5" fill="{WHITE}" stroke="{DARK}" stroke-width="2"/>'
                     f'<rect x="12" y="9" width="16" height="20" rx="1.5" fill="{WHITE}" stroke="{BLUE}" stroke-width="2"/>'
                     f'<line x1="15" y1="15" x2="25" y2="15" stroke="{GREY}" stroke-width="2"/>'
                     f'<line x1="15" y1="20" x2="25" y2="20" stroke="{GREY}" stroke-width="2"/>'),
    "v_1_0609": (16, f'<rect x="5" y="5" width="22" height="25" rx="2" fill="{ORANGE}" stroke="{DARK}" stroke-width="1.5"/>'
                     f'<rect x="11" y="2" width="10" height="6" rx="1.5" fill="{GREY}" stroke="{DARK}" stroke-width="1.5"/>'
                     f'<rect x="9" y="11" width="14" height="16" fill="{WHITE}"/>'),
    "v_1_0809": (16, f'<line x1="6" y1="6" x2="26" y2="26" stroke="{RED}" stroke-width="6" stroke-linecap="round"/>'
                     f'<line x1="26" y1="6" x2="6" y2="26" stroke="{RED}" stroke-width="6" stroke-linecap="round"/>'),
    "v_1_0904": (16, f'<rect x="4" y="4" width="24" height="24" fill="none" stroke="{DARK}" stroke-width="2.5" stroke-dasharray="4,3"/>'
                     f'<rect x="10" y="10" width="12" height="12" fill="{BLUE}"/>'),
    "Symbol-Information": (16, f'<circle cx="16" cy="16" r="14" fill="{BLUE}"/>'
                               f'<circle cx="16" cy="9" r="2.6" fill="{WHITE}"/>'
                               f'<rect x="13.5" y="13" width="5" height="12" rx="1" fill="{WHITE}"/>'),
    "Symbol-Help": (16, f'<circle cx="16" cy="16" r="14" fill="{GREEN}"/>'
                        f'<text x="16" y="25" font-family="DejaVu Sans" font-weight="bold" font-size="22" '
                        f'text-anchor="middle" fill="{WHITE}">?</text>'),
    "v_1_0413": (16, globe(GREEN)),
    "v_1_09074": (32, f'<circle cx="16" cy="16" r="14" fill="{RED}"/>'
                      f'<line x1="10" y1="10" x2="22" y2="22" stroke="{WHITE}" stroke-width="4" stroke-linecap="round"/>'
                      f'<line x1="22" y1="10" x2="10" y2="22" stroke="{WHITE}" stroke-width="4" stroke-linecap="round"/>'),
    "v_1_07071": (32, play_mark(GREEN)),
}

# name: (size, drawing, mask file); several pictures may share one mask file.
MASKED = {
    "v_1_0308": (32, globe(BLUE), "v_1_0308Mask1"),
    "v_1_05011": (16, star(ORANGE, "#b57400"), "v_1_0501Mask1"),
    "v_1_0501BW": (16, star("#d4d8dc", GREY), "v_1_0501Mask1"),
    "v_1_0903": (32, f'<path d="M 26 16 A 10 10 0 1 1 21 7.3" fill="none" stroke="{GREEN}" stroke-width="4.5" stroke-linecap="round"/>'
                     f'<polygon points="16,2 27,4 22,13" fill="{GREEN}"/>', "v_1_0903Mask"),
    "v_1_09041": (32, f'<circle cx="16" cy="16" r="14" fill="{GREEN}"/>'
                      f'<rect x="13.5" y="7" width="5" height="18" rx="1" fill="{WHITE}"/>'
                      f'<rect x="7" y="13.5" width="18" height="5" rx="1" fill="{WHITE}"/>', "v_1_0904Mask"),
    "little_tv_32": (32, f'<line x1="11" y1="2" x2="16" y2="8" stroke="{DARK}" stroke-width="1.8"/>'
                         f'<line x1="21" y1="2" x2="16" y2="8" stroke="{DARK}" stroke-width="1.8"/>'
                         f'<rect x="2" y="8" width="28" height="19" rx="3" fill="{DARK}"/>'
                         f'<rect x="5" y="11" width="22" height="13" rx="1.5" fill="{BLUE}"/>'
                         f'<rect x="9" y="27" width="14" height="3" rx="1" fill="{DARK}"/>', "little_tv_32Mask"),
    "Music": (32, f'<rect x="12" y="5" width="3" height="19" fill="{DARK}"/>'
                  f'<rect x="24" y="3" width="3" height="18" fill="{DARK}"/>'
                  f'<polygon points="12,5 27,2 27,8 12,11" fill="{DARK}"/>'
                  f'<ellipse cx="10" cy="25" rx="5" ry="4" fill="{ORANGE}" stroke="{DARK}" stroke-width="1.2"/>'
                  f'<ellipse cx="22" cy="22" rx="5" ry="4" fill="{ORANGE}" stroke="{DARK}" stroke-width="1.2"/>', "MusicMask"),
    "Video": (32, f'<rect x="3" y="6" width="26" height="20" rx="2" fill="{DARK}"/>'
                  + "".join(f'<rect x="{x}" y="8" width="3" height="3" fill="{WHITE}"/><rect x="{x}" y="21" width="3" height="3" fill="{WHITE}"/>'
                            for x in (6, 11, 16, 21, 25))
                  + f'<rect x="6" y="12.5" width="20" height="7" fill="{BLUE}"/>', "VideoMask"),
    "VIDEO CHAT_7": (32, f'<rect x="2" y="10" width="19" height="14" rx="2.5" fill="{BLUE}" stroke="{DARK}" stroke-width="1.5"/>'
                         f'<polygon points="21,15 30,9 30,25 21,19" fill="{DARK}"/>'
                         f'<circle cx="7" cy="6" r="2.5" fill="{RED}"/>', "VIDEO CHAT_7Mask"),
    "v_1_05013": (32, star(ORANGE, "#b57400"), "v_1_0501Mask2"),
    "v_1_0805": (32, f'<circle cx="16" cy="16" r="14" fill="{GREEN}"/>'
                     f'<polyline points="9,16.5 14,22 23.5,10.5" fill="none" stroke="{WHITE}" stroke-width="4" stroke-linecap="round" stroke-linejoin="round"/>', "v_1_0805Mask"),
    "allcontent32": (32, f'<rect x="3" y="3" width="12" height="12" rx="2" fill="{BLUE}"/>'
                         f'<rect x="17" y="3" width="12" height="12" rx="2" fill="{ORANGE}"/>'
                         f'<rect x="3" y="17" width="12" height="12" rx="2" fill="{GREEN}"/>'
                         f'<rect x="17" y="17" width="12" height="12" rx="2" fill="{RED}"/>', "allcontent32Mask"),
    "v_1_0605": (32, f'<rect x="4" y="3" width="24" height="26" rx="4" fill="{DARK}"/>'
                     + "".join(f'<rect x="{x}" y="{y}" width="5" height="5" rx="1" fill="{c}"/>'
                               for (x, y, c) in ((8, 7, BLUE), (13.5, 7, ORANGE), (19, 7, GREEN),
                                                 (8, 13, RED), (13.5, 13, BLUE), (19, 13, ORANGE),
                                                 (8, 19, GREEN), (13.5, 19, RED), (19, 19, BLUE))), "v_1_0605Mask"),
    "v_1_07072": (16, play_mark(BLUE), "v_1_0707Mask2"),
    "v_1_0707active": (16, play_mark(ORANGE), "v_1_0707Mask2"),
    "v_1_06102": (32, gear(GREY), "v_1_0610Mask1"),
    "v_1_0103": (32, f'<polygon points="16,3 30,16 26,16 26,29 6,29 6,16 2,16" fill="{ORANGE}" stroke="{DARK}" stroke-width="1.5" stroke-linejoin="round"/>'
                     f'<rect x="13" y="19" width="6" height="10" fill="{DARK}"/>', "v_1_0103Mask"),
    "v_1_03083": (16, globe(GREY), "v_1_0308Mask2"),
}


def run(*args):
    subprocess.run(args, check=True)


def render(svg_text, size, out_png, tmp):
    src = os.path.join(tmp, "drawing.svg")
    with open(src, "w") as f:
        f.write(svg_text)
    # Drawn large and scaled down, for smooth edges.
    run("convert", "-background", "none", "-density", str(72 * 8 * size // 32), src,
        "-resize", f"{size}x{size}", "-depth", "8", "PNG32:" + out_png)


def make_icons(tmp):
    for name, (size, body) in ICONS.items():
        render(svg(body), size, os.path.join(OUT, name + ".png"), tmp)
    done_masks = set()
    for name, (size, body, mask) in MASKED.items():
        out = os.path.join(OUT, name + ".png")
        render(svg(body), size, out, tmp)
        if mask not in done_masks:
            done_masks.add(mask)
            run("convert", out, "-alpha", "extract", "-negate", "-colorspace", "Gray", "-depth", "8",
                os.path.join(OUT, mask + ".png"))


def tv_glyph(x, y, scale, screen):
    return (f'<g transform="translate({x} {y}) scale({scale})">'
            f'<line x1="11" y1="2" x2="16" y2="8" stroke="{WHITE}" stroke-width="1.6"/>'
            f'<line x1="21" y1="2" x2="16" y2="8" stroke="{WHITE}" stroke-width="1.6"/>'
            f'<rect x="2" y="8" width="28" height="19" rx="3" fill="{WHITE}"/>'
            f'<rect x="4.5" y="10.5" width="23" height="14" rx="1.5" fill="{screen}"/>'
            f'<polygon points="13.5,13.5 20.5,17.5 13.5,21.5" fill="{WHITE}"/>'
            f'<rect x="10" y="27" width="12" height="2.5" rx="1" fill="{WHITE}"/></g>')


def make_splash(tmp):
    back = os.path.join(tmp, "splash_back.png")
    run("convert", "-size", "480x320", "gradient:#1c3f78-#0e1a2e", back)
    glyph = os.path.join(tmp, "splash_glyph.png")
    with open(os.path.join(tmp, "glyph.svg"), "w") as f:
        f.write(svg(tv_glyph(0, 0, 1, BLUE)))
    run("convert", "-background", "none", "-density", "288", os.path.join(tmp, "glyph.svg"),
        "-resize", "128x128", glyph)
    run("convert", back, glyph, "-geometry", "+176+48", "-composite",
        "-font", "DejaVu-Sans-Bold", "-pointsize", "44", "-fill", WHITE,
        "-gravity", "north", "-annotate", "+0+190", "Corvane",
        "-font", "DejaVu-Sans", "-pointsize", "16", "-fill", "#b8c7dd",
        "-annotate", "+0+250", "Internet television, one click away",
        "-quality", "92", os.path.join(OUT, "programsplash.jpg"))


def make_banner(tmp):
    # Light on the left, where the windows print their heading in black.
    back = os.path.join(tmp, "banner_back.png")
    run("convert", "-size", "73x501", "gradient:#f4f7fb-#a9c3e8", "-rotate", "-90", back)
    glyph = os.path.join(tmp, "banner_glyph.png")
    with open(os.path.join(tmp, "glyph.svg"), "w") as f:
        f.write(svg(tv_glyph(0, 0, 1, BLUE).replace(WHITE, DARK)))
    run("convert", "-background", "none", "-density", "144", os.path.join(tmp, "glyph.svg"),
        "-resize", "56x56", glyph)
    run("convert", back, glyph, "-geometry", "+433+8", "-composite",
        "-quality", "92", os.path.join(OUT, "programbanner.jpg"))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        make_icons(tmp)
        make_splash(tmp)
        make_banner(tmp)


if __name__ == "__main__":
    main()
