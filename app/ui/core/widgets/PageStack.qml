import QtQuick
import QtQuick.Controls
import Kestrova

// A navigator that follows the router: the root stack, or a shell entry's own stack.
StackView {
    id: stack
    property AppRouter router: null
    property RouteEntry entry: null // a shell entry; null for the root navigator

    function pageFor(routeEntry) {
        return {
            item: Qt.resolvedUrl(routeEntry.componentUrl),
            properties: { routeEntry: routeEntry, router: stack.router }
        }
    }
    function reset(entries) {
        const pages = []
        for (let i = 0; i < entries.length; ++i) {
            const p = pageFor(entries[i])
            pages.push(p.item, p.properties)
        }
        if (pages.length === 0)
            stack.clear(StackView.Immediate)
        else
            stack.replace(null, pages, StackView.Immediate)
    }
    function pushEntry(routeEntry) {
        const p = pageFor(routeEntry)
        stack.push(p.item, p.properties, routeEntry.animated ? StackView.PushTransition : StackView.Immediate)
    }

    Component.onCompleted: reset(entry ? entry.children : (router ? router.stack : []))

    Connections {
        target: stack.entry ? null : stack.router
        function onRootReset() { stack.reset(stack.router.stack) }
        function onRootPushed(e) { stack.pushEntry(e) }
        function onRootPopped() { stack.pop() }
    }
    Connections {
        target: stack.entry
        function onChildrenReset() { stack.reset(stack.entry.children) }
        function onChildPushed(e) { stack.pushEntry(e) }
        function onChildPopped() { stack.pop() }
    }
}
