// The yardstick for start-up and memory: one Qt Quick window with one line of text.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/MinimalWindow/Main.qml")));
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
