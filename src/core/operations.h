#pragma once

// The public document operations and the one error type: what the rest of the program uses.

#include "core/csv.h"
#include "core/errors.h"
#include "core/extraction.h"
#include "core/plan.h"
#include "core/replace.h"
#include "core/rows_json.h"
#include "core/values.h"
