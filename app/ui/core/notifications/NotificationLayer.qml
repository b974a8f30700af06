import QtQuick
import Kestrova

// Toasts and top cards above every page.
Item {
    id: root
    property FlashNotificationManager manager: null
    anchors.fill: parent
    z: 1000

    // This layer is where the manager shows what it is asked to show.
    onManagerChanged: if (root.manager) root.manager.registerHost(root)
    Component.onCompleted: if (root.manager) root.manager.registerHost(root)

    ToastHost {
        model: root.manager ? root.manager.toasts : null
    }

    // The card's file is loaded with the first card: most sessions never show one.
    property Component cardComponent: null

    Connections {
        target: root.manager
        function onCardRequested(card: TopCard) {
            if (!root.cardComponent)
                root.cardComponent = Qt.createComponent("TopNotificationCard.qml")
            if (!root.cardComponent.createObject(root, { card: card }))
                console.warn("top card:", root.cardComponent.errorString())
        }
    }
}
