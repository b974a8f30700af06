/*
 * Converts a wire profile to the domain one, parsing only the user type.
 */
#include "user_mappers.h"

namespace user_mappers {

UserProfile toDomain(const UserProfileApiModel &wire)
{
    // Positional, so this order must match the members of UserProfile.
    return {wire.id,
            wire.phone,
            wire.email,
            userTypeFromString(wire.type),
            wire.proUntil,
            wire.hasSuccessfulPayment,
            wire.extraNumQaPairLimit,
            wire.point,
            wire.numImportCv,
            wire.resumeImportPointPrice,
            wire.hasPassword};
}

} // namespace user_mappers
