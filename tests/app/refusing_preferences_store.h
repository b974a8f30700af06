#pragma once

#include "data/services/preferences/preferences_store.h"

// A preferences file whose writes and removals the platform refuses; reads still work.
class RefusingStore : public PreferencesStore {
public:
    using PreferencesStore::PreferencesStore;

protected:
    bool writeValue(const QString &, const QVariant &) override { return false; }
    bool removeValue(const QString &) override { return false; }
};
