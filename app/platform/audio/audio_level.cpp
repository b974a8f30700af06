#include "platform/audio/audio_level.h"

#include <algorithm>
#include <cmath>

double micVisualLevel(double peak, double rms)
{
    const double r = std::clamp(rms, 0.0, 1.0);
    const double p = std::clamp(peak, 0.0, 1.0);
    const double v = std::clamp(std::max(14.0 * r, 4.0 * p), 0.0, 1.0);
    // The curve lifts quiet sound so that a voice visibly moves the bars.
    return std::pow(v, 0.55);
}
