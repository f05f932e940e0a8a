#include "app/App.h"

int main(int argc, char** argv)
{
    // The GStreamer backend of Qt 6.4 crashes without its plugins; FFmpeg is self-contained.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // The web views need a shared GL context, which must be asked for before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    App app(argc, argv);
    app.Event_Open();
    return app.exec();
}
