#pragma once
// The main window's generic shell: its opening steps, the dispatch of the common toolbar and menu
// commands, and the banner's tick and click.
#include <QString>

class QWidget;

namespace modMainForm {

// Icons, translation, title, web-site buttons, banner and File menu, once per opening.
void handleFormOpen();
void initMainForm();
// The web-site button's caption in the language now loaded (the brand's caption is English).
void translateWebsiteButton(QWidget* window);
// Menu items every program has: about window, language chooser, help and connection settings.
void handleMenuGlobal(const QString& name);
// Web-site buttons; every other item goes on to modProgramSpecific::handleTbMainClick.
void handleTbMainClickGlobal(const QString& name);
// Hides the File menu where its items are offered elsewhere (the platform's application menu).
void hideFileMenu();

// The banner's timer tick and a click on the banner picture.
void handleTimBanner();
void handleBannerMousedown();

} // namespace modMainForm
