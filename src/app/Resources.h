#pragma once
// The bundle's pictures and seed texts, one accessor per file, named after it. A picture is loaded
// on first use and kept (the same QPixmap object from then on; a null picture while its file cannot
// be loaded, and every call tries again); a masked picture gets its mask applied once, as it loads.
// A text is read once per run, byte for byte (empty when missing). GUI thread only for pictures.
// Files come from the resource folder beside the program, so a deployer can replace them; the copies
// compiled into the program are the last fallback, so a fresh build always has them.
#include <QByteArray>
#include <QMutex>
#include <QPixmap>
#include <QString>

namespace bundle {

// The resource folder for a program in programDir: "resources" beside it (the build tree), else the
// installed data folder (<prefix>/share/corvane for <prefix>/bin); empty when neither exists.
QString locateResourcesFolder(const QString& programDir);
// The folder the bundle's files are read from, located anew at every call: the test folder when one
// is set, else the resource folder of the running program, else the compiled-in copies (":/").
// A file missing from (or unreadable in) the folder is read from the compiled-in copies.
QString resourcesFolder();
// Test seam: reads the bundle from another folder (an empty text restores the located one).
void setResourcesFolder(const QString& folder);
// The kept text of a bundle file by name, the same one its accessor returns (read once per run).
QByteArray text(const QString& fileName);

// Mask pictures are grey levels: black keeps a pixel, white makes it transparent, grey in between.
// The mask is laid on at the top-left corner at its own size; pixels beyond it stay as they are.
QPixmap applyMask(const QPixmap& picture, const QPixmap& mask);

class KeptPicture {
public:
    using MaskAccessor = const QPixmap& (*)();
    explicit KeptPicture(QString fileName, MaskAccessor mask = nullptr);
    const QPixmap& get();

private:
    QString m_fileName;
    MaskAccessor m_mask;
    QPixmap m_picture;
};

class KeptText {
public:
    explicit KeptText(QString fileName);
    QByteArray get();

private:
    QString m_fileName;
    QMutex m_mutex;
    bool m_read = false;
    QByteArray m_text;
};

} // namespace bundle

// Pictures.
const QPixmap& programsplash();
const QPixmap& programbanner();
const QPixmap& v_1_0907();
const QPixmap& v_1_0709();
const QPixmap& v_1_0608();
const QPixmap& v_1_0610();
const QPixmap& v_1_0609();
const QPixmap& v_1_0809();
const QPixmap& v_1_0904();
const QPixmap& SymbolInformation();
const QPixmap& SymbolHelp();
const QPixmap& v_1_0413();
const QPixmap& v_1_09074();
const QPixmap& v_1_07071();

// Pictures with a mask.
const QPixmap& v_1_03081();
const QPixmap& v_1_05011();
const QPixmap& v_1_0501BW();
const QPixmap& v_1_0903();
const QPixmap& v_1_09041();
const QPixmap& little_tv_32();
const QPixmap& Music();
const QPixmap& Video();
const QPixmap& VIDEOCHAT_7();
const QPixmap& v_1_05013();
const QPixmap& v_1_0805();
const QPixmap& allcontent32();
const QPixmap& v_1_0605();
const QPixmap& v_1_07072();
const QPixmap& v_1_0707active();
const QPixmap& v_1_06102();
const QPixmap& v_1_0103();
const QPixmap& v_1_03083();

// The masks.
const QPixmap& v_1_0308Mask1();
const QPixmap& v_1_0501Mask1();
const QPixmap& v_1_0903Mask();
const QPixmap& v_1_0904Mask();
const QPixmap& little_tv_32Mask();
const QPixmap& MusicMask();
const QPixmap& VideoMask();
const QPixmap& VIDEOCHAT_7Mask();
const QPixmap& v_1_0501Mask2();
const QPixmap& v_1_0805Mask();
const QPixmap& allcontent32Mask();
const QPixmap& v_1_0605Mask();
const QPixmap& v_1_0707Mask2();
const QPixmap& v_1_0610Mask1();
const QPixmap& v_1_0103Mask();
const QPixmap& v_1_0308Mask2();

// Texts, the file's bytes unchanged.
QByteArray HelpEN();             // HelpEN.txt
QByteArray installagreement();   // installagreement.txt
QByteArray LocalizationGlobal(); // LocalizationGlobal.txt
QByteArray TV();                 // TV.txt
QByteArray LocalizationLocal();  // Localization1.txt
