/*
 * Declares the profile conversion that the user repository hands to Result::map.
 */
#pragma once

#include "data/services/api/model/user_profile_api_model.h"
#include "domain/models/user/user_profile.h"

namespace user_mappers {

UserProfile toDomain(const UserProfileApiModel &wire);

} // namespace user_mappers
