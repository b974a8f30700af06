#pragma once

#include "data/services/api/model/resume_api_models.h"
#include "domain/models/resume/thread.h"

#include <QString>

// Resume records from their wire form. A record gets the id of its resume_id, else its id,
// else its legacy_thread_id; one without any throws FormatException
// "Resume response is missing id", which fails a whole page.
QString threadIdFromApiModel(const ThreadApiModel &model);
Thread threadFromApiModel(const ThreadApiModel &model);
ListThreads listThreadsFromApiModel(const ListResumesResponseApiModel &model);
