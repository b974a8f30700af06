/*
 * Creates a small QML object with a Command property, gives it a command made in C++ and checks
 * that a binding to its succeeded property follows the run.
 */
#include "test_environment.h"
#include "ui/core/qml_foreign_types.h"
#include "utils/command.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>

namespace {

QCoro::Task<Result<int>> three()
{
    co_return Result<int>::ok(3);
}

} // namespace

// Types of the lower layers carry no QML macros; the app registers them for QML.
class TestQmlForeignTypes : public QObject {
    Q_OBJECT
private slots:
    void commandIsATypeInQml()
    {
        QCOMPARE(QByteArray(CommandBaseForeign::staticMetaObject.className()), QByteArray("CommandBaseForeign"));
        QQmlEngine engine;
        // Lets the engine look for the Kestrova module among the resources built into the program.
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQml\n"
                          "import Kestrova\n"
                          "QtObject {\n"
                          "    property Command command: null\n"
                          "    readonly property bool succeeded: command ? command.succeeded : false\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/probe.qml")));
        // create() hands the object over to the caller. Declared after the engine, it is deleted
        // before the engine goes.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));

        Command0<int> command(three);
        // The pointer goes in as CommandBase *; setProperty() returns false if the QML property
        // cannot take that type.
        QVERIFY(object->setProperty("command", QVariant::fromValue<CommandBase *>(&command)));
        QCOMPARE(object->property("succeeded").toBool(), false);
        QCoro::waitFor(command.execute());
        QCOMPARE(object->property("succeeded").toBool(), true); // the binding follows changed()
    }
};

KESTROVA_GUI_TEST_MAIN(TestQmlForeignTypes)
#include "tst_qml_foreign_types.moc"
