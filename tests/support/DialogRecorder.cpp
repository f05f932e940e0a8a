#include "DialogRecorder.h"

#include "platform/OutsideText.h"

#include <QStringList>
#include <QTest>

namespace testsupport {

DialogRecorder::DialogRecorder()
{
    platform::setMsgHandler([this](const platform::MsgRequest& r) {
        messages.append(r);
        if (onMessage)
            onMessage(r);
        return answer;
    });
    platform::setOpenHandler([this](const QUrl& url) {
        opened.append(url);
        return true;
    });
}

DialogRecorder::~DialogRecorder()
{
    installDialogGuard();
}

void installDialogGuard()
{
    platform::setMsgHandler([](const platform::MsgRequest& r) {
        QTest::qFail(qPrintable(QStringLiteral("message box without a DialogRecorder: ") + r.text), __FILE__, __LINE__);
        return platform::MsgResult::Cancel;
    });
    platform::setOpenHandler([](const QUrl& url) {
        QTest::qFail(qPrintable(QStringLiteral("desktop launch without a DialogRecorder: ") + url.toString()), __FILE__,
                     __LINE__);
        return false;
    });
}

QStringList DialogRecorder::texts() const
{
    QStringList out;
    for (const auto& m : messages)
        out << QString(m.text).remove(QChar(platform::kWrapMark));
    return out;
}

} // namespace testsupport
