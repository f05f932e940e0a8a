// Placeholder until the language machinery lands: lookups find nothing, windows keep their texts.
#include "modLanguages.h"

#include "platform/Dialogs.h"

namespace modLanguages {

QStringList aLangList;
QString strLang;
QString frmCallingName;
QPointer<QWidget> frmCalling;
bool bNoTrans = false;
QString hvCaptionLocal;

QString constLang()
{
    return QStringLiteral("English - English");
}
void setMessages() {}
void createLanguageFiles() {}
QStringList ListLangs()
{
    return {QStringLiteral("English - English")};
}
void LoadLang(const QString&) {}
void LoadHelp(const QString&) {}
QString getCaption(const QString&)
{
    return QString();
}
void myMsgBox(const QString& key)
{
    const QString text = getCaption(QStringLiteral("MSG_") + key);
    platform::msgBox(text.isEmpty() ? QStringLiteral("Message not found") : text);
}
void translateForm(QWidget*, const QString&) {}

} // namespace modLanguages
