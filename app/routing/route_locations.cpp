/*
 * Gives QML the JD analysis location; unknown mode text means dashboard.
 */
#include "routing/route_locations.h"

#include "routing/route_extras.h"

QString RouteLocations::jdAnalysis(const QString &mode)
{
    return jdAnalysisLocation(jdAnalysisCompactModeFromObject(mode));
}
