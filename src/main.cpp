#include "app/App.h"
#include "net/PictureDecoder.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // For the install check alone: a picture file decoded the way the program decodes one (in its
    // decoding helper, from the program's own folder), its size told, and no window.
    if (argc == 3 && std::strcmp(argv[1], "--check-picture") == 0) {
        QCoreApplication app(argc, argv);
        const QImage picture = modUsefulFunctions::decodePictureFile(QString::fromLocal8Bit(argv[2]), QSize(120, 90));
        modUsefulFunctions::endPictureDecoders(); // none is left behind
        std::printf("%s\n",
                    picture.isNull()
                        ? "no picture"
                        : qPrintable(QStringLiteral("picture %1 x %2").arg(picture.width()).arg(picture.height())));
        return picture.isNull() ? 1 : 0;
    }
    // The GStreamer backend of Qt 6.4 crashes without its plugins; FFmpeg is self-contained.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // The web views need a shared GL context, which must be asked for before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    App app(argc, argv);
    app.Event_Open();
    return app.exec();
}
