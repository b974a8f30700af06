#pragma once

class QObject;
class ServiceContainer;
struct RoutePage;

// The view models of the sign-in, settings, account security and font size routes, each
// made from the container's services and the route's arguments.
QObject *newLoginViewModel(ServiceContainer &services, const RoutePage &page);
QObject *newLoginCodeViewModel(ServiceContainer &services, const RoutePage &page);
QObject *newSettingViewModel(ServiceContainer &services, const RoutePage &page);
QObject *newAccountSecurityViewModel(ServiceContainer &services, const RoutePage &page);
QObject *newFontSizeViewModel(ServiceContainer &services, const RoutePage &page);
