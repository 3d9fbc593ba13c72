#pragma once
// The ODBC API, the wide (W) entry points included.
#include "OdbcPrelude.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
