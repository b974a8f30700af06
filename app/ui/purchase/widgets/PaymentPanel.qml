pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// The payment step: the two methods, then the order as its state shows it (being made, the
// WeChat Pay code, the Alipay page, expired, or no order yet).
ColumnLayout {
    id: root
    required property ThirdPartyPaymentPanel panel
    spacing: 18

    readonly property bool wechat: root.panel.method === ThirdPartyPaymentPanel.WeChatPay

    // A radio button to assistive technology, checked while it is the chosen method.
    component MethodButton: RadioButton {
        id: method
        required property int value
        required property string label
        required property string logo
        required property color tint
        readonly property bool current: root.panel.method === method.value
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: 52
        focusPolicy: Qt.StrongFocus
        text: method.label
        // The panel decides the method; not checkable, so a tap never flips it.
        checkable: false
        checked: method.current
        indicator: null
        Accessible.name: method.label
        onClicked: root.panel.chooseMethod(method.value)
        // Qt's own press or toggle on a radio button only flips it, which this one never is.
        Accessible.onPressAction: root.panel.chooseMethod(method.value)
        Accessible.onToggleAction: root.panel.chooseMethod(method.value)
        background: Rectangle {
            radius: 12
            color: "white"
            border.width: method.current ? 2 : 1
            border.color: method.current ? AppTheme.accent : AppTheme.border
        }
        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: 8
                AppIcon { width: 22; height: 22; anchors.verticalCenter: parent.verticalCenter; name: method.logo; color: method.tint }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: method.label
                    textFormat: Text.PlainText
                    font: AppTheme.font(15, method.current ? 700 : 500)
                    color: AppTheme.ink
                }
                AppIcon {
                    visible: method.current
                    width: 18; height: 18
                    anchors.verticalCenter: parent.verticalCenter
                    name: "check_circle"
                    color: AppTheme.accent
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        MethodButton {
            objectName: "payByWeChat"
            value: ThirdPartyPaymentPanel.WeChatPay
            label: qsTr("WeChat Pay")
            logo: "assets/payments/wechat-pay.svg"
            tint: "#1AAD19"
        }
        MethodButton {
            objectName: "payByAlipay"
            value: ThirdPartyPaymentPanel.Alipay
            label: qsTr("Alipay")
            logo: "assets/payments/alipay.svg"
            tint: "#1677FF"
        }
    }

    // Creating.
    ColumnLayout {
        objectName: "paymentCreating"
        visible: root.panel.creating
        Layout.fillWidth: true
        spacing: 12
        AppBusyIndicator { Layout.alignment: Qt.AlignHCenter; running: parent.visible }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Processing your payment request...")
            font: AppTheme.font(14)
            color: AppTheme.secondaryText
        }
    }

    // A live WeChat Pay order.
    ColumnLayout {
        visible: root.panel.hasOrder && root.wechat
        Layout.fillWidth: true
        spacing: 12
        Text {
            visible: !root.panel.expired
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Scan this QR code with WeChat to complete payment")
            font: AppTheme.font(14)
            color: AppTheme.secondaryText
        }
        Rectangle {
            visible: !root.panel.expired
            Layout.alignment: Qt.AlignHCenter
            width: 178
            height: 178
            radius: 8
            color: "white"
            border.width: 1
            border.color: AppTheme.border
            QrCode {
                objectName: "paymentQrCode"
                anchors.centerIn: parent
                width: 156
                height: 156
                text: root.panel.payUrl
                Accessible.role: Accessible.Graphic
                Accessible.name: qsTr("Scan this QR code with WeChat to complete payment")
            }
        }
        Rectangle {
            objectName: "paymentExpired"
            visible: root.panel.expired
            Layout.alignment: Qt.AlignHCenter
            width: 178
            height: 178
            radius: 8
            color: AppTheme.lightFill
            border.width: 1
            border.color: AppTheme.border
            Column {
                anchors.centerIn: parent
                spacing: 12
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("QR code expired")
                    font: AppTheme.font(15, 600)
                    color: AppTheme.ink
                }
                AppButton {
                    objectName: "paymentRegenerate"
                    anchors.horizontalCenter: parent.horizontalCenter
                    label: qsTr("Get a new one")
                    iconName: "refresh"
                    dense: true
                    variant: AppTheme.ButtonSecondary
                    onClicked: root.panel.startNewOrder()
                }
            }
        }
        RowLayout {
            visible: !root.panel.expired
            Layout.fillWidth: true
            AppButton {
                objectName: "paymentCopyLink"
                label: qsTr("Copy payment link")
                iconName: "content_copy"
                variant: AppTheme.ButtonText
                dense: true
                onClicked: root.panel.copyPayLink()
            }
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "paymentPaid"
                Layout.minimumWidth: 152
                label: qsTr("I have paid")
                iconName: "check_circle"
                loading: root.panel.check.running
                onClicked: root.panel.check.trigger()
            }
        }
    }

    // A live Alipay order.
    ColumnLayout {
        visible: root.panel.hasOrder && !root.wechat
        Layout.fillWidth: true
        spacing: 14
        Text {
            objectName: "alipayNote"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: root.panel.expired ? qsTr("Order expired, please buy again")
                  : root.panel.payPageFailed ? qsTr("The payment page could not be opened. Copy the payment link and open it in your browser; after paying, return here to confirm the order status.")
                  : qsTr("The payment page is open. After paying, return here to confirm the order status.")
            font: AppTheme.font(14)
            color: AppTheme.secondaryText
        }
        AppButton {
            objectName: "alipayCopyLink"
            visible: !root.panel.expired
            label: qsTr("Copy payment link")
            iconName: "content_copy"
            variant: AppTheme.ButtonText
            dense: true
            onClicked: root.panel.copyPayLink()
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "alipayReopen"
                Layout.minimumWidth: root.panel.expired ? 152 : 0
                label: qsTr("Reopen payment page")
                iconName: "open_in_new"
                variant: root.panel.expired ? AppTheme.ButtonPrimary : AppTheme.ButtonText
                onClicked: root.panel.expired ? root.panel.startNewOrder() : root.panel.reopenPayPage()
            }
            AppButton {
                objectName: "alipayPaid"
                visible: !root.panel.expired
                Layout.minimumWidth: 152
                label: qsTr("I have paid")
                iconName: "check_circle"
                loading: root.panel.check.running
                onClicked: root.panel.check.trigger()
            }
        }
    }

    // No order yet (a failed creation).
    RowLayout {
        visible: !root.panel.hasOrder && !root.panel.creating
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "paymentConfirmOrder"
            Layout.minimumWidth: 152
            label: qsTr("Confirm payment")
            onClicked: root.panel.startNewOrder()
        }
    }
}
