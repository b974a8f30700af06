import QtQuick
import QtQuick.Controls.Material
import Kestrova

// Root of the main window: the routed pages, with the paywall, toasts and top cards above
// them all.
Item {
    id: root
    required property MainApp mainApp

    Material.theme: Material.Light
    Material.accent: AppTheme.accent
    Material.primary: AppTheme.ink
    Material.background: AppTheme.pageBackground
    Material.foreground: AppTheme.ink

    Binding {
        target: AppTheme
        property: "fontScale"
        value: root.mainApp.settings.fontScale
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.pageBackground
    }

    PageStack {
        id: pages
        objectName: "rootNavigator"
        anchors.fill: parent
        router: root.mainApp.router
    }

    Text {
        objectName: "routerError"
        visible: root.mainApp.router.error !== ""
        anchors.centerIn: parent
        width: parent.width - 48
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        text: root.mainApp.router.error
        textFormat: Text.PlainText
        font: AppTheme.font(16, 500)
        color: AppTheme.danger
    }

    AppUpdatePromptHost {
        objectName: "updatePromptHost"
        prompt: root.mainApp.updatePrompt
    }

    HomeRelayCollisionHost {
        objectName: "homeRelayCollisionHost"
        controller: root.mainApp.homeRelay
    }

    PaywallHost {
        objectName: "paywallHost"
        service: root.mainApp.paywall
    }

    NotificationLayer {
        objectName: "notificationLayer"
        manager: root.mainApp.notifications
    }
}
