#include "DialogRecorder.h"

#include <QStringList>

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
    platform::setMsgHandler({});
    platform::setOpenHandler({});
}

QStringList DialogRecorder::texts() const
{
    QStringList out;
    for (const auto& m : messages)
        out << m.text;
    return out;
}

} // namespace testsupport
