#pragma once
// The media software offered by the preferences and getting-started windows: the components'
// pages, the recommended VPN service, and whether this program can play what each component used
// to play (our player is Qt Multimedia, so "installed" means "this program decodes that format").
#include <QPixmap>
#include <QString>
#include <QUrl>
#include <QWidget>

class QPushButton;

namespace mediaSoftware {

// The page of a component command ("mnuFlash", "mnuFlip", "mnuQuicktime", "mnuWMP", letter case
// ignored); an empty URL for any other command.
QUrl componentPage(const QString& command);
QUrl flashCheckPage();

// The recommended VPN service: its name on the button, its base address and our referral number
// there. Build settings, empty unless a partner is named; tests set them with setVpnPartner().
struct VpnPartner {
    QString name;
    QString url;
    QString referral;
};
VpnPartner vpnPartner();
void setVpnPartner(const VpnPartner& partner);
void resetVpnPartner();
// A VPN service is offered only when it has a name and a web address.
bool vpnOffered();
QUrl vpnPage(); // base address + "/r.php", with "i=<referral>" when a referral number is set
QString vpnName();

// QuickTime movies (.mov) decode here.
bool quickTimeInstalled();
// Windows Media files (.wmv/.asf) decode here: what the Windows Media components gave the embed pages.
bool windowsMediaInstalled();

// Test seam: fixes the two answers above until reset(); without it the platform is asked.
void setInstalledOverride(int quickTime, int windowsMedia); // -1: ask the platform, 0/1: answer
void resetInstalledOverride();

} // namespace mediaSoftware

// A 32 x 32 canvas that shows one backdrop picture (the installed or missing mark), or nothing.
class MarkCanvas : public QWidget {
    Q_OBJECT
public:
    explicit MarkCanvas(QWidget* parent = nullptr);
    void setBackdrop(const QPixmap& picture);
    const QPixmap& backdrop() const { return m_backdrop; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_backdrop;
};

namespace mediaSoftware {
// The marks of the Software tab, worked out once per opening of a window.
void configure(MarkCanvas* imgQuicktime, QPushButton* cmdWMP, MarkCanvas* imgWMP, MarkCanvas* imgFlip4Mac);
} // namespace mediaSoftware
