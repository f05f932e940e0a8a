// A path in a message is isolated as a name is: a user's folder whose name holds a direction
// override never turns the program's own words around it. A path that holds a line end, a tab or
// another control character is shown quoted with escapes, so what is copied from the message names
// that path.
#include "DialogRecorder.h"
#include "ReadOnlyFolder.h"
#include "TempProgramFolder.h"
#include "TestRegistry.h"

#include "app/StoreCheck.h"
#include "app/modTessaly.h"
#include "browse/StoreWait.h"
#include "channeldb/ChannelRows.h"
#include "channeldb/TVDatabases.h"
#include "localization/LangText.h"
#include "localization/modLanguages.h"
#include "platform/OutsideText.h"
#include "platform/SaveFile.h"
#include "platform/SqlConnection.h"
#include "playback/modTV_play.h"
#include "settings/UserNames.h"
#include "settings/modSubmit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

namespace {

// Unicode's default-ignorable code points: what a text shows nothing of where no font draws them.
bool defaultIgnorable(char32_t c)
{
    // The bounds of each pair are inclusive, and a single code point is a pair with equal ends.
    // Code points above U+FFFF, such as those in the last two ranges, only match when whole code
    // points are passed, which is why the caller converts with toUcs4() rather than passing UTF-16
    // units.
    constexpr std::pair<char32_t, char32_t> ranges[] = {
        {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C}, {0x115F, 0x1160},   {0x17B4, 0x17B5},
        {0x180B, 0x180F}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x206F},   {0x3164, 0x3164},
        {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8},   {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF}};
    // any_of stops at the first range that holds c. A c outside every range gives false.
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
}

// U+202E is the right-to-left override. Any folder name holding it takes the isolate branch of
// pathsAreIsolatedInMessages, and every other name takes the escaping branch.
constexpr char16_t kOverride = 0x202E;

// A failing QVERIFY here returns only from this helper. The failure is recorded, but the road that
// called it goes on with whatever was written.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.write(bytes) == bytes.size());
}

// What a road told: its own text, or the last box it showed.
struct Told {
    // Left empty when the road's notice never came, so the contains check fails and shows that
    // instead of passing on nothing.
    QString text;
    QString path; // the path the message names
    QString skipped;
};
using Road = std::function<Told(const QString& folder, testsupport::DialogRecorder& boxes)>;

// Gives an empty string when no box was recorded, which avoids calling last() on an empty list.
QString lastBox(const testsupport::DialogRecorder& boxes)
{
    return boxes.texts().isEmpty() ? QString() : boxes.texts().last();
}

// diskFull picks both the flag and the error text, so the two fileNotWritten rows differ only in
// which failure is told.
platform::SaveResult notWritten(bool diskFull)
{
    platform::SaveResult r;
    r.diskFull = diskFull;
    r.error = diskFull ? QStringLiteral("No space left on device") : QStringLiteral("Permission denied");
    return r;
}

// Built once on first use and shared by the data function and the test. Rows carry an index into
// this list, so the list has to be the same on every call, which the static holds.
const QList<std::pair<const char*, Road>>& roads()
{
    static const QList<std::pair<const char*, Road>> list = {
        {"a file not written, the disk full (MSG_DISKFULL)",
         [](const QString& folder, testsupport::DialogRecorder&) {
             // Every path is built under the folder passed in, so the user's odd folder name is
             // part of the path the message must name.
             const QString path = folder + QStringLiteral("/tempdata.txt");
             return Told{modLanguages::fileNotWritten(path, notWritten(true)), path, {}};
         }},
        {"a file not written (MSG_EXPORT01)",
         [](const QString& folder, testsupport::DialogRecorder&) {
             const QString path = folder + QStringLiteral("/tempdata.txt");
             return Told{modLanguages::fileNotWritten(path, notWritten(false)), path, {}};
         }},
        {"no program opens a file (MSG_OPEN02)",
         [](const QString& folder, testsupport::DialogRecorder& boxes) {
             const QString path = folder + QStringLiteral("/tempdata.txt");
             // A handler that always returns false makes openFile fail, so its failure box is
             // recorded. The test clears the handler again once the road returns.
             platform::setOpenHandler([](const QUrl&) { return false; });
             platform::openFile(path);
             return Told{lastBox(boxes), path, {}};
         }},
        {"no program opens a file, the seam's own words",
         [](const QString& folder, testsupport::DialogRecorder& boxes) {
             const QString path = folder + QStringLiteral("/tempdata.txt");
             platform::setOpenHandler([](const QUrl&) { return false; });
             // The teller is cleared before openFile, so the failure is told without the language
             // teller. Installing it again afterwards restores it for the rows that follow.
             platform::setOpenTeller({});
             platform::openFile(path);
             modLanguages::installOpenFailureTeller();
             return Told{lastBox(boxes), path, {}};
         }},
        {"an export no program opens (MSG_EXPORT03)",
         [](const QString& folder, testsupport::DialogRecorder& boxes) {
             // The extra subfolder puts the odd name in the middle of the path rather than at its
             // end.
             const QString path = folder + QStringLiteral("/Files/English.txt");
             platform::setOpenHandler([](const QUrl&) { return false; });
             modLanguages::openExport(path);
             return Told{lastBox(boxes), path, {}};
         }},
        {"a store held by another writer (MSG_STOREWAIT02)",
         [](const QString& folder, testsupport::DialogRecorder&) {
             // This road only builds text from the path, so no file needs to exist at it.
             const QString path = folder + QStringLiteral("/USER.DAT");
             return Told{browse::storeHeldText(path), path, {}};
         }},
        {"a store gone (MSG_STOREWAIT03)",
         [](const QString& folder, testsupport::DialogRecorder&) {
             const QString path = folder + QStringLiteral("/USER.DAT");
             return Told{browse::storeMissingText(path), path, {}};
         }},
        {"a store held, as a reason (MSG_STOREWAIT04)",
         [](const QString& folder, testsupport::DialogRecorder&) {
             const QString path = folder + QStringLiteral("/USER.DAT");
             return Told{browse::storeHeldReason(path), path, {}};
         }},
        {"a store gone, as a reason (MSG_STOREWAIT05)",
         [](const QString& folder, testsupport::DialogRecorder&) {
             const QString path = folder + QStringLiteral("/USER.DAT");
             return Told{browse::storeMissingReason(path), path, {}};
         }},
        {"the disk full (MSG_STOREFULL01)",
         [](const QString& folder, testsupport::DialogRecorder& boxes) {
             // The named path here is whatever modTessaly::DBPrefs holds after the test's
             // setDBPaths, not one built from folder.
             Q_UNUSED(folder);
             storeCheck::installBusyNotice();
             platform::tellStoreFull(modTessaly::DBPrefs);
             // Told from the event loop; a notice that never comes leaves the text empty.
             if (!QTest::qWaitFor([&] { return !boxes.messages.isEmpty(); }, 60000))
                 return Told{{}, modTessaly::DBPrefs, {}};
             // Reached only after a box was recorded, so lastBox returns that notice.
             return Told{lastBox(boxes), modTessaly::DBPrefs, {}};
         }},
        {"unreadable preferences (MSG_TESSALY08)",
         [](const QString&, testsupport::DialogRecorder& boxes) {
             // The read result is built by hand as Unreadable with a fixed reason, so
             // tellUnreadable shows its box without a damaged file on disk.
             modTessaly::PrefsValue read;
             read.status = modTessaly::PrefsValue::Unreadable;
             read.why = QStringLiteral("The file is damaged (Error 11)");
             modTessaly::tellUnreadable(read);
             return Told{lastBox(boxes), modTessaly::DBPrefs, {}};
         }},
        {"a damaged channel list kept aside (MSG_TVDB01)",
         [](const QString& folder, testsupport::DialogRecorder& boxes) {
             // 8192 bytes of 'x' are not a channel database. The road then looks for a copy kept
             // beside it under the name plus ".damaged-" and a suffix, and that kept copy is the
             // path the message must name.
             const QString path = folder + QLatin1Char('/') + channeldb::tvDatabaseFileName();
             writeFile(path, QByteArray(8192, 'x'));
             QString dbTV;
             bool created = false;
             channeldb::dbCreateDBTV(false, dbTV, created);
             const QStringList kept = QDir(folder).entryList({channeldb::tvDatabaseFileName() + ".damaged-*"});
             // If no copy was kept, the path is empty and the test fails at its non-empty check.
             return Told{lastBox(boxes), kept.isEmpty() ? QString() : folder + QLatin1Char('/') + kept.first(), {}};
         }},
        {"a damaged user's data (MSG_USERDB01)",
         [](const QString& folder, testsupport::DialogRecorder& boxes) {
             // The same garbage content, this time in the data file named for user Anna, which
             // dbCreateDBTVUser is then asked to open.
             const QString path = folder + QStringLiteral("/USERAnna.DAT");
             writeFile(path, QByteArray(8192, 'x'));
             QString dbTVUSER;
             channeldb::dbCreateDBTVUser(QStringLiteral("Anna"), dbTVUSER);
             return Told{lastBox(boxes), path, {}};
         }},
        {"an earlier user's data not set aside (MSG_USERNAME07)",
         [](const QString& folder, testsupport::DialogRecorder&) -> Told {
             const QString path = folder + QStringLiteral("/USERAnna.DAT");
             // The user's data is opened before the folder turns read-only, so it exists to be set
             // aside and the later move into a read-only folder cannot go through.
             channeldb::openUserDatabase(QStringLiteral("Anna")); // an earlier user's data
             testsupport::ReadOnlyFolder readOnly(folder);
             // If the folder cannot be made read-only, the row is skipped with the reason instead
             // of passing for some other cause.
             if (!readOnly.active())
                 return Told{{}, path, readOnly.whyInactive()};
             return Told{userNames::setAsideUserData(QStringLiteral("Anna"), QStringLiteral("Default"), {}), path, {}};
         }},
        {"a channel the list could not take (MSG_TY05)",
         [](const QString& folder, testsupport::DialogRecorder&) {
             // The road never creates gone.DAT. The failure text made from the store result must
             // name it.
             const QString path = folder + QStringLiteral("/gone.DAT");
             channeldb::ChannelRow channel;
             channel.channel_id = 5;
             channeldb::FeedRow feed;
             feed.feed_id = 6;
             // The feed points at channel 5 through channel_id, matching the channel row it is
             // stored with.
             feed.channel_id = 5;
             const modSubmit::StoreResult r =
                 modSubmit::storeAcceptedChannel(path, folder + QStringLiteral("/USER.DAT"), channel, feed);
             return Told{modSubmit::storeFailureText(r), path, {}};
         }},
    };
    return list;
}

// What a shell makes of text pasted into it as one argument: the path a quoted one names.
QByteArray pastedIntoAShell(const QString& shown)
{
    // Runs bash -c with "printf %s " followed by the shown text as is, so bash parses it as a
    // terminal would a paste. printf %s then writes the resulting words with no separator or
    // newline. A shown form of a b, unquoted, gives "ab" and fails the compare, while a quoted 'a
    // b' gives "a b".
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")); // \u escapes become UTF-8
    shell.setProcessEnvironment(env);
    shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("printf %s ") + shown});
    // A failed start, a crash or a non-zero exit gives a marker instead of output, so the compare
    // fails and shows the marker.
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
        return QByteArray("<the shell refused it>");
    return shell.readAllStandardOutput();
}

} // namespace

// Two data-driven tests: one puts odd folder names through every path-naming message, and one puts
// odd addresses through every address-naming message.
class tst_PathsInMessages : public QObject {
    Q_OBJECT
private slots:
    // Each folder name is paired with every road, so 8 names and 15 roads make 120 rows, each
    // carrying the road's index.
    void pathsAreIsolatedInMessages_data()
    {
        QTest::addColumn<int>("road");
        QTest::addColumn<QString>("folderName"); // the user's own folder's name, a QTemporaryDir template
        // A name that turns what follows it around unless it is isolated; names with characters a
        // sentence cannot show as they are.
        const QList<std::pair<const char*, QString>> names{
            {"direction override", QStringLiteral("corvane-") + QChar(kOverride) + QStringLiteral("txt.-XXXXXX")},
            {"line feed", QStringLiteral("corvane-new\nline-XXXXXX")},
            {"tab", QStringLiteral("corvane-a\tb-XXXXXX")},
            {"carriage return", QStringLiteral("corvane-a\rb-XXXXXX")},
            {"escape", QStringLiteral("corvane-a\x1b[31mb-XXXXXX")},
            {"next line", QStringLiteral("corvane-a") + QChar(0x85) + QStringLiteral("b-XXXXXX")},
            {"line separator", QStringLiteral("corvane-a") + QChar(0x2028) + QStringLiteral("b-XXXXXX")},
            {"line feed beside quotes and a backslash", QStringLiteral("corvane-it's \"a\\b\"\n$HOME-XXXXXX")},
        };
        for (const auto& [kind, name] : names)
            for (qsizetype i = 0; i < roads().size(); ++i)
                QTest::addRow("%s, %s", kind, roads().at(i).first) << int(i) << name;
    }
    // Each row starts from a fresh program folder, recorder, messages and database before its road
    // runs, so no box or setting from an earlier row is seen.
    void pathsAreIsolatedInMessages()
    {
        QFETCH(int, road);
        QFETCH(QString, folderName);
        testsupport::TempProgramFolder folder(folderName);
        testsupport::DialogRecorder boxes;
        // Language data is cleared before setMessages, so every row builds its messages from the
        // same empty data rather than from whatever an earlier row left.
        modLanguages::detail::setLangData({});
        modLanguages::setMessages();
        modTessaly::setDBPaths();
        modTessaly::createDatabase();
        // The template's last six characters are the XXXXXX placeholder, so the check is that the
        // rest of the name, control characters included, reached the program folder unchanged.
        QVERIFY(folder.programFolder().contains(folderName.left(folderName.size() - 6)));

        const Told told = roads().at(road).second(folder.programFolder(), boxes);
        // The handler is cleared right after the road and before QSKIP or any failing check can
        // return, so a failing handler never reaches the next row.
        platform::setOpenHandler({});
        if (!told.skipped.isEmpty())
            QSKIP(qPrintable(told.skipped));
        QVERIFY(!told.path.isEmpty());
        const QString native = QDir::toNativeSeparators(told.path);
        // shownPath gives the exact form a message must embed, and each check below is made on
        // that form.
        const QString shown = platform::shownPath(told.path);
        QVERIFY2(told.text.contains(shown), qPrintable(told.text));
        if (folderName.contains(QChar(kOverride))) {
            // U+2068 and U+2069 open and close a first-strong isolate. With an override in the
            // name, the path must be shown unescaped, only wrapped in these two marks.
            const QString isolated = QChar(0x2068) + native + QChar(0x2069);
            QCOMPARE(shown, isolated);
            // Outside the isolate the program's words carry no mark that would turn them.
            QString words = told.text;
            // Removing the isolated path leaves only the program's words. An override left among
            // them would reverse the text after it.
            words.remove(isolated);
            QVERIFY2(!words.contains(QChar(kOverride)), qPrintable(told.text));
            // The message must have words of its own besides the path.
            QVERIFY(!words.isEmpty());
        } else {
            // Every character shows as itself, and what is copied, pasted into a terminal, is the path.
            for (const QChar c : shown)
                QVERIFY2(c.unicode() >= 0x20 && !(c.unicode() >= 0x7f && c.unicode() <= 0x9f) &&
                             c.category() != QChar::Separator_Line && c.category() != QChar::Separator_Paragraph,
                         qPrintable(QStringLiteral("U+%1 in %2").arg(c.unicode(), 4, 16, QLatin1Char('0')).arg(shown)));
            // QFile::encodeName gives the bytes the file system uses for the name. For a name with
            // a tab, a shown form printing "a" and "b" with no tab between would fail here.
            QCOMPARE(pastedIntoAShell(shown), QFile::encodeName(native));
            // The copy is needed because remove changes the string it is called on. What is left
            // must not be empty.
            QVERIFY(!QString(told.text).remove(shown).isEmpty());
        }
    }

    // An address in a message is isolated as a path is, and what of it is copied is that address:
    // a direction control or another invisible character in it shows percent-encoded, as it is sent.
    void addressesAreIsolatedInMessages_data()
    {
        // Rows carry the road's label, which the test compares as a string to pick its branch.
        QTest::addColumn<QString>("road");
        QTest::addColumn<QUrl>("address");
        const QList<std::pair<const char*, QUrl>> addresses{
            {"plain", QUrl(QStringLiteral("https://a.example/news/clip.mp4?id=7"))},
            {"right-to-left path",
             QUrl(QStringLiteral("https://a.example/%D8%A7%D9%84%D8%A3%D8%AE%D8%A8%D8%A7%D8%B1/clip?id=7"))},
            {"direction override", QUrl(QStringLiteral("https://a.example/%E2%80%AEgnp.exe"))},
            {"isolate and zero-width space", QUrl(QStringLiteral("https://a.example/a%E2%81%A7b%E2%80%8Bc"))},
            {"line separator", QUrl(QStringLiteral("https://a.example/a%E2%80%A8b"))},
            // A combining grapheme joiner, a Hangul filler and a variation selector: letters and marks
            // that draw nothing, or a blank.
            {"letters and marks that draw nothing", QUrl(QStringLiteral("https://a.example/a%CD%8Fb%E3%85%A4c%EF%B8%8Fd"))},
            {"local file in a right-to-left folder",
             QUrl::fromLocalFile(QStringLiteral("/tmp/\u0623\u062E\u0628\u0627\u0631/list.txt"))},
        };
        // Three roads by seven addresses make 21 rows.
        for (const char* road : {"no browser (MSG_OPEN01, MSG_OPEN02)", "the seam's own words", "a page not opened"})
            for (const auto& [kind, address] : addresses)
                QTest::addRow("%s, %s", road, kind) << QString::fromLatin1(road) << address;
    }
    void addressesAreIsolatedInMessages()
    {
        QFETCH(QString, road);
        QFETCH(QUrl, address);
        QVERIFY(address.isValid());
        testsupport::DialogRecorder boxes;
        modLanguages::detail::setLangData({});
        modLanguages::setMessages();
        QString text;
        // pageNotOpened only builds its text. The other two roads go through openUrl with a
        // handler that always fails and read the recorded box.
        if (road == "a page not opened") {
            text = modTV::pageNotOpened(address, QStringLiteral("Host not found"));
        } else {
            platform::setOpenHandler([](const QUrl&) { return false; });
            if (road == "the seam's own words")
                platform::setOpenTeller({});
            platform::openUrl(address);
            platform::setOpenHandler({});
            // Installed again after the clearing road, so the next row starts with the language
            // teller in place.
            modLanguages::installOpenFailureTeller();
            text = lastBox(boxes);
        }
        const QString shown = platform::shownAddress(address);
        QVERIFY2(text.contains(shown), qPrintable(text));
        // Outside the address the program's words carry no mark and no letter that would turn them.
        QString words = text;
        words.remove(shown);
        // trimmed means a leftover of only spaces counts as no words of the program's own.
        QVERIFY(!words.trimmed().isEmpty());
        // The leftover words must hold no right-to-left letter and no format character, so any
        // isolate marks belong inside the shown address and never around the program's own text.
        for (const QChar c : words)
            QVERIFY2(c.direction() != QChar::DirR && c.direction() != QChar::DirAL &&
                         c.category() != QChar::Other_Format,
                     qPrintable(text));
        // The address reads as it is copied: inside its isolate (when it has one) no character that does not
        // show, and what is copied names the same address.
        const bool isolated = shown.startsWith(QChar(0x2068)) && shown.endsWith(QChar(0x2069));
        const QString inner = isolated ? shown.mid(1, shown.size() - 2) : shown;
        // toUcs4 gives whole code points, so those above U+FFFF are checked as one code point and
        // not as two surrogates.
        for (const char32_t c : inner.toUcs4())
            QVERIFY2(!defaultIgnorable(c), qPrintable(QStringLiteral("U+%1 in %2").arg(uint(c), 4, 16, QLatin1Char('0')).arg(shown)));
        bool rightToLeft = false;
        for (const QChar c : inner) {
            QVERIFY2(c.category() != QChar::Other_Format && c.category() != QChar::Other_Control &&
                         c.category() != QChar::Separator_Line && c.category() != QChar::Separator_Paragraph,
                     qPrintable(QStringLiteral("U+%1 in %2").arg(c.unicode(), 4, 16, QLatin1Char('0')).arg(shown)));
            rightToLeft = rightToLeft || c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
        }
        // An isolate is expected exactly when the inner text holds a right-to-left letter. An
        // address shown all left-to-right carries no marks, and one with such a letter must carry
        // them.
        QCOMPARE(isolated, rightToLeft);
        // A local file must read as its native path. Any other address must encode back to the
        // same bytes, whether the shown form decodes characters or keeps them percent-encoded.
        if (address.isLocalFile())
            QCOMPARE(inner, QDir::toNativeSeparators(address.toLocalFile()));
        else
            QCOMPARE(QUrl(inner).toEncoded(), address.toEncoded());
    }
};

CORVANE_TEST(tst_PathsInMessages)
#include "tst_PathsInMessages.moc"
