#pragma once
// Text lookup by key in the chosen language, the built-in English table and window translation.
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace modLanguages {

// Module values (start values as the program starts).
extern QStringList aLangList;
extern QString strLang;
extern QString frmCallingName;
extern QPointer<QWidget> frmCalling;
extern bool bNoTrans;
extern QString hvCaptionLocal;

QString constLang();
void setMessages();
void createLanguageFiles();
QStringList ListLangs();
void LoadLang(const QString& language);
void LoadHelp(const QString& language);

// The text of key in the chosen language, else the built-in English text, else empty.
QString getCaption(const QString& key);
// Shows the text of MSG_<key> in a one-button box ("Message not found" when there is none).
void myMsgBox(const QString& key);
// Translates a window's title and controls under its form key.
void translateForm(QWidget* window, const QString& formKey);

} // namespace modLanguages
