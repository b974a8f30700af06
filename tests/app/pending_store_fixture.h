/*
 * Layers a typed pending record store on a preferences service, itself built over either the
 * caller's preferences store or a new one in a temporary location.
 */
#pragma once

#include "data/services/preferences/pending_record_store.h"
#include "data/services/preferences/preferences_store.h"
#include "data/services/preferences/secret_store.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "temp_preferences.h"

#include <memory>

// One kind's pending store over a private preferences file (or the given store).
template <typename Record>
struct PendingStoreFixture {
    // Declaration order matters: prefs needs this path, service needs prefs, and store keeps the
    // address of service.
    TemporaryPreferences dir;
    std::shared_ptr<PreferencesStore> prefs;
    SharedPreferencesService service;
    PreferencesPendingRecordStore<Record> store{&service};

    explicit PendingStoreFixture(std::shared_ptr<PreferencesStore> p = nullptr)
        : prefs(p ? p : std::make_shared<PreferencesStore>(dir.filePath())), service(prefs, SecretStore::shared())
    {
    }
};
