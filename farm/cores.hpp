#pragma once

namespace evoball {

// The cores this process may run on, at least 1: the ones its affinity mask
// allows (mpirun binds each rank to one core or a few unless told
// --bind-to none), else every core the machine reports.
int coresAvailable();

}  // namespace evoball
