#include "farm/mpi_session.hpp"

#include <mpi.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Whether a process launcher started this process as a rank: Open MPI's
// mpirun, or any launcher speaking PMI or PMIx. Started otherwise, MPI
// is not started at all, which spares the tool a start-up of a few tenths
// of a second and any dependence on the MPI installation.
bool startedAsRank() {
    for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK", "PMI_SIZE"}) {
        if (std::getenv(name) != nullptr) return true;
    }
    return false;
}

}  // namespace

#include "farm/mpi_protocol.hpp"

namespace evoball {

MpiSession::MpiSession(int& argc, char**& argv) {
    if (!startedAsRank()) return;
    started = true;
    int provided = MPI_THREAD_SINGLE;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_SERIALIZED, &provided);
    MPI_Comm_rank(MPI_COMM_WORLD, &rankNumber);
    MPI_Comm_size(MPI_COMM_WORLD, &rankCount);
    if (provided < MPI_THREAD_SERIALIZED) {
        if (leads()) std::fprintf(stderr, "%s: this MPI cannot take calls from other threads\n", argv[0]);
        MPI_Abort(MPI_COMM_WORLD, 1);
    }
}

MpiSession::~MpiSession() {
    if (!started) return;
    if (leads()) {
        for (int r = 1; r < rankCount; ++r) MPI_Send(nullptr, 0, MPI_UINT64_T, r, tagStop, MPI_COMM_WORLD);
    }
    MPI_Finalize();
}

}  // namespace evoball
