import QtQuick
import QtQuick.Controls
import Kestrova

// How long a pause ends a sentence: 250 to 2000 ms in steps of 50. Only "Save" hands the
// value back; moving the slider changes nothing else.
AdaptiveAppDialog {
    id: root
    objectName: "silenceDialog"
    property int initialValue: 800
    readonly property int currentValue: Math.round(slider.value)
    signal saved(int milliseconds)

    title: qsTr("Sentence break")
    icon: "settings"
    maxWidth: 420
    showClose: false
    onAboutToShow: slider.value = root.initialValue
    onFinished: result => {
        if (result !== undefined)
            root.saved(result)
    }

    Column {
        width: parent.width
        spacing: 12
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("How long the other side pauses before a sentence counts as finished. A small value answers faster but may cut a sentence; a large value cuts more accurately but waits longer.")
            font: AppTheme.font(13)
            color: AppTheme.secondaryText
        }
        Text {
            objectName: "silenceValue"
            text: qsTr("%1 ms").arg(root.currentValue)
            textFormat: Text.PlainText
            font: AppTheme.font(28, 700)
            color: AppTheme.ink
        }
        Slider {
            id: slider
            objectName: "silenceSlider"
            width: parent.width
            from: 250
            to: 2000
            stepSize: 50
            snapMode: Slider.SnapAlways
            value: root.initialValue
            Accessible.name: qsTr("%1 ms").arg(root.currentValue)
        }
        Text {
            text: qsTr("Range 250–2000 ms")
            font: AppTheme.font(12)
            color: AppTheme.mutedText
        }
    }
    actions: [
        AppButton {
            objectName: "silenceCancel"
            label: qsTr("Cancel")
            variant: AppTheme.ButtonSecondary
            onClicked: root.closeWith(undefined)
        },
        AppButton {
            objectName: "silenceSave"
            label: qsTr("Save")
            onClicked: root.closeWith(root.currentValue)
        }
    ]
}
