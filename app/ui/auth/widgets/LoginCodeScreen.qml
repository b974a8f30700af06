import QtQuick
import QtQuick.Controls
import Kestrova

// The code entry page, opened by the narrow login page once a code is sent. The sixth digit
// signs in. A window widened while it is open shows the sign-in card instead.
Rectangle {
    id: root
    objectName: "loginCodeScreen"
    required property LoginCodeViewModel viewModel
    required property RouteEntry routeEntry
    required property AppRouter router

    readonly property bool compact: AppLayout.sizeForWidth(width) === AppLayout.Compact
    // The line under the heading: where the code went, as it was sent.
    readonly property string sentTo: (viewModel.emailMode ? qsTr("Code has been sent to", "e-mail")
                                                          : qsTr("Code has been sent to", "SMS"))
                                     + " " + viewModel.identifier
    color: AppTheme.pageBackground

    function returnToIdentifier() {
        if (root.router.canPop)
            root.router.pop()
        else
            root.router.go("/login")
    }

    Connections {
        target: root.viewModel
        function onGoRequested(location: string) {
            root.router.go(location)
        }
    }
    // The code input takes the keyboard focus when the page opens.
    Component.onCompleted: form.boxes.focusInput()
    StackView.onActivated: form.boxes.focusInput()

    GlobalAppBar {
        id: bar
        visible: root.compact
        width: parent.width
        height: visible ? implicitHeight : 0
        title: qsTr("Verification code")
        showBack: true
        showBottomBorder: true
        onBackRequested: root.returnToIdentifier()
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: Math.max(height, content.height + 64)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        // Narrow: the logo tile, the heading and the sent-to line above a form as wide as the page.
        Column {
            id: narrowHeader
            visible: root.compact
            x: 24
            y: 32
            width: scroller.width - 48
            spacing: 12
            Rectangle {
                width: 96
                height: 96
                radius: 20
                color: AppTheme.ink
                AppLogo {
                    anchors.centerIn: parent
                    size: 56
                    radius: 12
                    backgroundColor: AppTheme.ink
                }
            }
            Text {
                width: parent.width
                text: qsTr("Please enter the verification code")
                font: AppTheme.font(24, 700)
                color: AppTheme.ink
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "sentToLine"
                width: parent.width
                text: root.sentTo
                textFormat: Text.PlainText
                font: AppTheme.font(14)
                color: AppTheme.secondaryText
                wrapMode: Text.Wrap
            }
        }

        AuthPanel {
            id: panel
            visible: !root.compact
            narrow: false
            width: Math.min(480, scroller.width - 64)
            height: implicitHeight
            x: (scroller.width - width) / 2
            y: Math.max(32, (scroller.height - height) / 2)
            heading: qsTr("Please enter the verification code")
            subtitle: root.sentTo
        }

        Item {
            id: content
            width: scroller.width
            height: root.compact ? narrowHeader.y + narrowHeader.height + 24 + form.height : panel.y + panel.height
        }

        SmsCodeLoginForm {
            id: form
            objectName: "codeForm"
            viewModel: root.viewModel
            fillWidth: root.compact
            // In the card on wide windows, under the page's header on narrow ones.
            parent: root.compact ? scroller.contentItem : panel.contentSlot
            x: root.compact ? 24 : 0
            y: root.compact ? narrowHeader.y + narrowHeader.height + 24 : 0
            width: root.compact ? scroller.width - 48 : panel.contentSlot.width
            onReturnRequested: root.returnToIdentifier()
        }
    }

    CaptchaDialog {
        prompt: root.viewModel.captcha
        compactLayout: root.compact
    }
}
