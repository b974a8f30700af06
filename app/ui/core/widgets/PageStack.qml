import QtQuick
import QtQuick.Controls
import Kestrova

// A navigator that follows the router: the root stack, or a shell entry's own stack.
// Every page receives the router and its route entry; a page whose route makes a view
// model receives it as its required property `viewModel`.
StackView {
    id: stack
    required property AppRouter router
    property RouteEntry entry: null // a shell entry; null for the root navigator

    function propertiesFor(routeEntry: RouteEntry): var {
        const properties = { routeEntry: routeEntry, router: stack.router }
        if (routeEntry.viewModel !== null)
            properties.viewModel = routeEntry.viewModel
        return properties
    }
    function pushEntry(routeEntry: RouteEntry, operation: int) {
        const page = stack.push(routeEntry.componentUrl, stack.propertiesFor(routeEntry), operation)
        // The entry and its view model outlive the page's exit transition.
        if (page)
            routeEntry.attachView(page)
    }
    // Qt 6.4's compiler takes no list<RouteEntry> argument and no StackView.clear(operation):
    // the resets are beyond the type checks (here and where they are called).
    // qmllint disable compiler
    function reset(entries: list<RouteEntry>) {
        // Every page is made now (not lazily on the way back), so each one holds its entry.
        stack.clear(StackView.Immediate)
        for (let i = 0; i < entries.length; ++i)
            stack.pushEntry(entries[i], StackView.Immediate)
    }
    // qmllint enable compiler
    function show(routeEntry: RouteEntry) {
        stack.pushEntry(routeEntry, routeEntry.animated ? StackView.PushTransition : StackView.Immediate)
    }

    Component.onCompleted: stack.reset(stack.entry ? stack.entry.children : stack.router.stack) // qmllint disable compiler

    Connections {
        target: stack.entry ? null : stack.router
        function onRootReset() { stack.reset(stack.router.stack) } // qmllint disable compiler
        function onRootPushed(e: RouteEntry) { stack.show(e) }
        function onRootPopped() { stack.pop() }
    }
    Connections {
        target: stack.entry
        function onChildrenReset() { stack.reset(stack.entry.children) } // qmllint disable compiler
        function onChildPushed(e: RouteEntry) { stack.show(e) }
        function onChildPopped() { stack.pop() }
    }
}
