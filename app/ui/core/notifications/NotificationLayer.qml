import QtQuick
import Kestrova

// Toasts and top cards above every page.
Item {
    id: root
    property FlashNotificationManager manager: null
    anchors.fill: parent
    z: 1000

    ToastHost {
        model: root.manager ? root.manager.toasts : null
    }

    Component {
        id: cardComponent
        TopNotificationCard {}
    }

    Connections {
        target: root.manager
        function onCardRequested(card) {
            cardComponent.createObject(root, { card: card })
        }
    }
}
