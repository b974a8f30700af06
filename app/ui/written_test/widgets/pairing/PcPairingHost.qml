import QtQuick
import Kestrova

// The one host of the phone's pairing sheets and scanner: shows each request of the
// service over the window and reports how it ended.
Item {
    id: root
    required property PcPairingSheets sheets
    anchors.fill: parent

    Component.onCompleted: root.sheets.registerHost(root)

    // Each handler keeps the service in a local for the sheet's later signals; Qt 6.4's
    // compiler has no block-scoped locals, so qmllint cannot type-check these.
    Connections {
        target: root.sheets
        function onScannerRequested(page: PcConnectScannerPage): void {
            const sheets = root.sheets // qmllint disable compiler
            const screen = scannerComponent.createObject(root, { page: page })
            page.done.connect(() => screen.close())
            screen.closed.connect(() => { if (sheets) sheets.dismissed(page); screen.destroy() })
            screen.open()
        }
        function onAddressEntryRequested(entry: PcAddressEntryModel): void {
            const sheets = root.sheets // qmllint disable compiler
            const sheet = entryComponent.createObject(root, { entry: entry })
            entry.accepted.connect(() => sheet.close())
            sheet.closed.connect(() => { if (sheets) sheets.dismissed(entry); sheet.destroy() })
            sheet.open()
        }
        function onConnectFailureRequested(address: string): void {
            const sheets = root.sheets // qmllint disable compiler
            const sheet = failureComponent.createObject(root, { address: address })
            sheet.chosen.connect((choice) => { if (sheets) sheets.answerConnectFailure(choice); sheet.destroy() })
            sheet.open()
        }
        function onDesktopAppHelpRequested(help: DesktopAppHelpModel): void {
            const sheets = root.sheets // qmllint disable compiler
            const sheet = helpComponent.createObject(root, { help: help })
            sheet.closed.connect(() => { if (sheets) sheets.dismissed(help); sheet.destroy() })
            sheet.open()
        }
    }

    Component { id: scannerComponent; PcConnectScannerScreen {} }
    Component { id: entryComponent; PcAddressEntrySheet {} }
    Component { id: failureComponent; PcConnectFailureSheet {} }
    Component { id: helpComponent; DesktopAppNotInstalledSheet {} }
}
