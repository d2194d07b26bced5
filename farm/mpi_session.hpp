#pragma once

namespace evoball {

// The processes of one tool started under mpirun. Rank 0 runs the tool;
// every other rank only plays the matches rank 0 hands it (serveMatches)
// and never reads or writes a file, prints or takes a lock. Started without
// mpirun (or another MPI launcher), the process is rank 0 of a session of
// one and MPI is never started.
class MpiSession {
public:
    // Starts MPI, with one thread at a time making MPI calls (rank 0 makes
    // them from a thread of its own while the tool goes on).
    MpiSession(int& argc, char**& argv);
    // On rank 0, tells every other rank to stop; then ends MPI.
    ~MpiSession();
    MpiSession(const MpiSession&) = delete;
    MpiSession& operator=(const MpiSession&) = delete;

    int rank() const { return rankNumber; }
    int size() const { return rankCount; }
    bool leads() const { return rankNumber == 0; }

private:
    bool started = false;  // whether MPI was started
    int rankNumber = 0;
    int rankCount = 1;
};

}  // namespace evoball
