import QtQuick

// The floating panel's content app; transparent so the panel shows on a clear background.
Item {
    objectName: "overlayRoot"
}
