import QtQuick
import QtQuick.Controls
import Kestrova

// Every control of the kit on one page, for checks and for the rendered pictures.
Rectangle {
    id: scene
    property bool zh: true
    property int buttonClicks: 0
    property int rowTaps: 0
    property int retries: 0
    property FlashNotificationManager manager: null
    function t(chinese, english) { return zh ? chinese : english }

    width: 960
    height: 1180
    color: AppTheme.pageBackground

    Flow {
        id: flow
        x: 24
        y: 16
        width: parent.width - 48
        spacing: 16

        GlobalAppBar {
            width: flow.width
            title: scene.t("账户与安全", "Account & security")
            showBack: true
            showBottomBorder: true
        }
        ScreenHeader {
            width: flow.width
            title: scene.t("面试助手设置", "Interview copilot settings")
            subtitle: scene.t("调整语言、字号与账户信息，修改会立即生效。",
                              "Adjust language, text size and account details; changes apply right away.")
        }
        Row {
            spacing: 12
            AppButton { objectName: "primary"; label: scene.t("开始面试", "Start interview"); iconName: "star"; onClicked: scene.buttonClicks++ }
            AppButton { objectName: "secondary"; label: scene.t("取消", "Cancel"); variant: AppTheme.ButtonSecondary }
            AppButton { objectName: "text"; label: scene.t("了解更多", "Learn more"); variant: AppTheme.ButtonText }
            AppButton { objectName: "danger"; label: scene.t("注销账号", "Delete account"); variant: AppTheme.ButtonDanger }
        }
        Row {
            spacing: 12
            AppButton { objectName: "disabled"; label: scene.t("已停用", "Disabled"); enabled: false; onClicked: scene.buttonClicks++ }
            AppButton { objectName: "loading"; label: scene.t("加载中", "Loading"); loading: true; onClicked: scene.buttonClicks++ }
            AppButton { objectName: "dense"; label: scene.t("紧凑按钮", "Dense button"); dense: true; variant: AppTheme.ButtonSecondary }
        }
        Row {
            spacing: 8
            AppBadge { label: scene.t("普通", "Neutral") }
            AppBadge { label: scene.t("已完成", "Done"); tone: AppTheme.BadgeSuccess; icon: "check_circle" }
            AppBadge { label: scene.t("余额不足", "Low balance"); tone: AppTheme.BadgeWarning; icon: "warning" }
            AppBadge { label: scene.t("失败", "Failed"); tone: AppTheme.BadgeDanger; icon: "error" }
            AppBadge { label: scene.t("推荐", "Recommended"); tone: AppTheme.BadgeAccent; icon: "star" }
            AppBadge { label: scene.t("进行中", "Live"); tone: AppTheme.BadgeLive }
        }
        AppCard {
            width: flow.width
            insets: 8
            Column {
                width: parent.width
                AppListRow {
                    objectName: "rowArrow"
                    width: parent.width
                    iconName: "person"
                    title: scene.t("账户与安全", "Account & security")
                    subtitle: scene.t("手机号 138****5678", "Phone 138****5678")
                    tappable: true
                    onClicked: scene.rowTaps++
                }
                AppListDivider { width: parent.width }
                AppListRow {
                    objectName: "rowTrailing"
                    width: parent.width
                    iconName: "settings"
                    title: scene.t("字体大小", "Font size")
                    trailing: Component { AppBadge { label: "1.2×"; tone: AppTheme.BadgeAccent } }
                    tappable: true
                    onClicked: scene.rowTaps++
                }
                AppListDivider { width: parent.width }
                AppListRow {
                    objectName: "rowPlain"
                    width: parent.width
                    iconName: "info"
                    title: scene.t("版本", "Version")
                    subtitle: "1.0.0 (1)"
                }
            }
        }
        ErrorIndicator {
            objectName: "retry"
            width: flow.width
            title: scene.t("加载失败", "Failed to load")
            label: scene.t("重试", "Retry")
            onClicked: scene.retries++
        }
    }

    AdaptiveAppDialog {
        id: dialog
        objectName: "dialog"
        parent: scene
        title: scene.t("确认退出登录？", "Sign out?")
        icon: "warning"
        accentColor: AppTheme.danger
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: scene.t("退出后需要重新登录才能继续使用面试助手。", "You will need to sign in again to keep using the copilot.")
            font: AppTheme.fonts.bodyMedium
            color: AppTheme.secondaryText
        }
        actions: [
            AppButton { label: scene.t("取消", "Cancel"); variant: AppTheme.ButtonSecondary; onClicked: dialog.close() },
            AppButton { label: scene.t("退出登录", "Sign out"); variant: AppTheme.ButtonDanger; onClicked: dialog.close() }
        ]
    }
    AdaptiveAppDialog {
        id: bareDialog
        objectName: "bareDialog"
        parent: scene
        title: scene.t("说明", "About")
        Text { text: "—" }
    }
    ConstrainedSettingsSheet {
        id: sheet
        objectName: "sheet"
        parent: scene
        title: scene.t("设置", "Settings")
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: scene.t("选择界面语言，更改后整个应用立即切换。", "Choose the interface language; the whole app switches at once.")
            font: AppTheme.fonts.bodyMedium
            color: AppTheme.ink
        }
        footer: Component {
            AppButton { label: scene.t("完成", "Done"); fullWidth: true; onClicked: sheet.close() }
        }
    }

    ResponsiveViewBuilder {
        objectName: "responsive"
        windowWidth: scene.width
        compact: Component { Item { objectName: "compactBranch" } }
        expanded: Component { Item { objectName: "expandedBranch" } }
    }

    NotificationLayer {
        manager: scene.manager
    }
}
