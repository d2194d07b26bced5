/*
 * Keeps MPI running for the object's lifetime and, at its end, has the leading rank release the
 * others before MPI shuts down.
 */
#include "tools/common/mpi_session.hpp"

#include <mpi.h>

#include <cstdio>

#include "tools/common/mpi_protocol.hpp"

MpiSession::MpiSession(int& argc, char**& argv) {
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
    if (leads()) {
        // The message is empty, as its tag alone carries the request; it must go out before
        // MPI_Finalize, after which nothing can be sent.
        for (int r = 1; r < rankCount; ++r) MPI_Send(nullptr, 0, MPI_UINT64_T, r, tagStop, MPI_COMM_WORLD);
    }
    MPI_Finalize();
}
