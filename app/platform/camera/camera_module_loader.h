#pragma once

class CameraModule;

// The camera module (camera_module.h), loaded the first time it is asked for from a folder
// named kestrova in one of Qt's library paths. Null when it cannot be loaded; the answer is
// kept. GUI thread only.
CameraModule *cameraModule();
