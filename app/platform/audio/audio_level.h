#pragma once

// The display level (0 to 1) of a stretch of sound from its peak and RMS, both on the scale
// where full scale is 1. Speech at a normal distance fills most of the meter and a quiet
// room stays near the bottom; the sound checks draw their meters with it.
double micVisualLevel(double peak, double rms);
