// The floor for start-up and memory: a bare Qt Quick window that draws the first page's text
// (the landing page's strings, faces, sizes and colours, translated by the app's own
// catalogue), its images and line icons and its controls in the app's style (Material, with
// the app's accent and primary) and nothing else: no services, router, channels or kit. What the app costs
// above this is its own; what this costs above the one-line window is the page's.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QTranslator catalogue;
    if (!catalogue.load(QStringLiteral(KESTROVA_BENCH_CATALOGUE)))
        return 2;
    QCoreApplication::installTranslator(&catalogue);
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/LandingText/LandingText.qml")));
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
