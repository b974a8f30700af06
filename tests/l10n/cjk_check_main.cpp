#include "cjk_source_check.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

// kestrova_cjk_check <root> <exemption file> <folder>...
// Exit status 0 when no source below the folders holds CJK text outside l10n/ and the
// exemptions; 1 with one line per finding otherwise; 2 on wrong usage.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        out << "usage: kestrova_cjk_check <root> <exemption file> <folder>...\n";
        return 2;
    }
    QFile exemptionFile(args.at(2));
    if (!exemptionFile.open(QIODevice::ReadOnly)) {
        out << args.at(2) << ": cannot be read\n";
        return 2;
    }
    QStringList findings;
    const auto exemptions =
        cjk_source_check::parseExemptions(QString::fromUtf8(exemptionFile.readAll()), &findings);
    findings += cjk_source_check::findCjkText(args.at(1), args.mid(3), exemptions);
    for (const QString &finding : findings)
        out << finding << '\n';
    if (!findings.isEmpty()) {
        out << findings.size() << " finding(s): user-visible text goes through tr()/qsTr() with an English "
            << "source and its Chinese into the catalogue; see " << args.at(2) << '\n';
        return 1;
    }
    out << "no CJK text outside l10n/ and the " << exemptions.size() << " exempt entries\n";
    return 0;
}
