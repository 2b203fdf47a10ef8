#pragma once
// The data-access layer: datasets, fields, parameters, data sources, links and connections.

#include "Connection.h"
#include "DBTypes.h"
#include "DataSet.h"
#include "DataSource.h"
#include "DateTime.h"
#include "Fields.h"
#include "Params.h"
#include "Variant.h"
