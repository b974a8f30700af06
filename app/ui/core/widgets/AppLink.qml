import QtQuick

// What every link is built on: an item, not a button, so assistive technology reads a link
// (Qt's buttons report their own role whatever Accessible.role says). A click, Space,
// Return, Enter or an accessible press activates it; nothing does while it is disabled.
// The look is the children's.
Item {
    id: root
    property string label
    // What assistive technology calls the link, when it says more than the label.
    property string accessibleName: root.label
    property string accessibleDescription: ""
    // What tests and the layout checks read, as of a button.
    readonly property string text: root.label
    readonly property bool hovered: hover.hovered
    readonly property bool pressed: tap.pressed
    // The keyboard is here: the link draws its focus frame.
    readonly property bool visualFocus: root.activeFocus
    signal clicked()

    function activate(): void {
        if (root.enabled)
            root.clicked()
    }

    activeFocusOnTab: root.enabled
    Accessible.role: Accessible.Link
    Accessible.name: root.accessibleName
    Accessible.description: root.accessibleDescription
    Accessible.focusable: true
    Accessible.onPressAction: root.activate()
    Keys.onSpacePressed: root.activate()
    Keys.onReturnPressed: root.activate()
    Keys.onEnterPressed: root.activate()

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        id: tap
        onTapped: root.activate()
    }
}
