#pragma once

#include <mpi.h>

#include <cstdint>
#include <list>
#include <vector>

namespace evoball {

// Messages on their way to other ranks. They are sent without waiting for
// the receiver: two ranks that each send the other a message too long to be
// buffered would otherwise both wait for ever, neither receiving. Every
// call is made under the caller's MPI lock.
class Outbox {
public:
    Outbox() = default;
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;
    // Waits until every message has left.
    ~Outbox() { drain(); }

    void send(std::vector<std::uint64_t> words, int rank, int tag) {
        Pending& p = pending.emplace_back(Pending{std::move(words), MPI_REQUEST_NULL});
        MPI_Isend(p.words.data(), static_cast<int>(p.words.size()), MPI_UINT64_T, rank, tag,
                  MPI_COMM_WORLD, &p.request);
        collect();
    }

    // Forgets the messages that have left.
    void collect() {
        for (auto it = pending.begin(); it != pending.end();) {
            int done = 0;
            MPI_Test(&it->request, &done, MPI_STATUS_IGNORE);
            it = done != 0 ? pending.erase(it) : std::next(it);
        }
    }

    void drain() {
        for (Pending& p : pending) MPI_Wait(&p.request, MPI_STATUS_IGNORE);
        pending.clear();
    }

private:
    struct Pending {
        std::vector<std::uint64_t> words;  // stays put until the send is complete
        MPI_Request request;
    };
    std::list<Pending> pending;
};

}  // namespace evoball
