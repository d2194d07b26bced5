#include "farm/mpi_match_farm.hpp"

#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

#include "farm/cores.hpp"
#include "farm/mpi_outbox.hpp"
#include "farm/mpi_protocol.hpp"

namespace evoball {

namespace {

using Words = std::vector<std::uint64_t>;

// A message that breaks the protocol is a fault of this program: every rank
// is ended at once rather than risk a wrong result.
[[noreturn]] void protocolFault(const char* what) {
    std::fprintf(stderr, "evoball: unexpected MPI message: %s\n", what);
    MPI_Abort(MPI_COMM_WORLD, 1);
    std::abort();
}

// Whether a message from `source` is waiting; `status` then describes it.
bool probe(int source, MPI_Status& status) {
    int flag = 0;
    MPI_Iprobe(source, MPI_ANY_TAG, MPI_COMM_WORLD, &flag, &status);
    return flag != 0;
}

// Receives the message a probe announced.
Words receive(const MPI_Status& probed) {
    int count = 0;
    MPI_Get_count(&probed, MPI_UINT64_T, &count);
    Words words(static_cast<std::size_t>(count));
    MPI_Recv(words.data(), count, MPI_UINT64_T, probed.MPI_SOURCE, probed.MPI_TAG, MPI_COMM_WORLD,
             MPI_STATUS_IGNORE);
    return words;
}

// The genotype table from rank 0 to every rank, in place. A blocking
// broadcast would spin each rank's core while it waits for the ranks above
// it in the broadcast tree to pass the table on, which on a busy machine
// may take milliseconds; this one sleeps between its checks.
void broadcast(std::vector<std::uint8_t>& bytes) {
    MPI_Request request;
    MPI_Ibcast(bytes.data(), static_cast<int>(bytes.size()), MPI_BYTE, 0, MPI_COMM_WORLD, &request);
    for (;;) {
        int done = 0;
        MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        if (done != 0) return;
        std::this_thread::sleep_for(broadcastPause);
    }
}

// The matches of a chunk for a rank with `threads` of all ranks'
// `allThreads` threads, when `remaining` are not yet handed out.
std::size_t chunkSize(std::size_t remaining, std::size_t threads, std::size_t allThreads) {
    const std::size_t share = remaining * threads / (chunkDivisor * allThreads);
    return std::min({std::max(share, threads), longestChunk, remaining});
}

// [batch, first, count] and the chunk's jobs or outcomes.
Words chunkWords(std::uint64_t batch, std::size_t first, std::size_t count) {
    Words words{batch, first, count};
    words.reserve(chunkHeaderWords + count * std::max(wordsPerJob, wordsPerOutcome));
    return words;
}

// Checks a chunk or result message of `wordsPer` words per match and
// returns its match count.
std::size_t chunkCount(const Words& words, std::uint64_t batch, std::size_t wordsPer) {
    if (words.size() < chunkHeaderWords || words[0] != batch) protocolFault("chunk of another batch");
    const std::uint64_t count = words[2];
    if (count > longestChunk || words.size() != chunkHeaderWords + count * wordsPer) {
        protocolFault("chunk of the wrong length");
    }
    return static_cast<std::size_t>(count);
}

}  // namespace

MatchFarm::MatchFarm(const MpiSession& session, int localJobs, int remoteJobs)
    : ranks(session.size()),
      remoteJobs(remoteJobs),
      threads(static_cast<std::size_t>(ranks), 0),
      outbox(std::make_unique<Outbox>()),
      local(localJobs, [this] { handOutFromPlayer(); }) {
    threads[0] = static_cast<std::size_t>(local.threads());
}

MatchFarm::~MatchFarm() {
    if (inPlay) {
        abandon.store(true);
        playOut(nullptr, 0.0);
    }
    std::lock_guard<std::mutex> lock(handoutMutex);
    outbox->drain();
}

void MatchFarm::start(std::span<const Genotype> genotypes, std::vector<MatchJob> batchJobs) {
    if (inPlay) throw std::logic_error("a batch started before the last one finished");
    // Renumber the genotypes the jobs play, in order of first use.
    constexpr std::size_t unused = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> renumbered(genotypes.size(), unused);
    std::vector<Genotype> played;
    for (const MatchJob& job : batchJobs) checkJob(genotypes, job);
    for (MatchJob& job : batchJobs) {
        for (std::size_t* index : {&job.red, &job.blue}) {
            if (renumbered[*index] == unused) {
                renumbered[*index] = played.size();
                played.push_back(genotypes[*index]);
            }
            *index = renumbered[*index];
        }
    }
    if (played.size() > largestWireTable) {
        throw std::out_of_range("a batch of " + std::to_string(played.size()) +
                                " genotypes, more than one MPI message carries");
    }
    table = std::move(played);
    jobs = std::move(batchJobs);
    ++batch;
    outcomes.assign(jobs.size(), MatchOutcome{});
    remoteDone.store(0);
    local.setTable(table);
    std::lock_guard<std::mutex> lock(handoutMutex);
    sendBatch();
    handingOut = true;
    inPlay = true;
    bool busy = false;
    handOut(busy);  // this rank's own first chunk
}

std::vector<MatchOutcome> MatchFarm::finish(const std::function<void(std::size_t)>& onProgress,
                                            double interval) {
    if (!inPlay) throw std::logic_error("no batch to finish");
    playOut(onProgress, interval);
    return std::move(outcomes);
}

void MatchFarm::playOut(const std::function<void(std::size_t)>& onProgress, double interval) {
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(interval));
    auto nextReport = std::chrono::steady_clock::now() + period;
    for (;;) {
        bool busy = false;
        {
            std::lock_guard<std::mutex> lock(handoutMutex);
            if (handingOut) handOut(busy);
            if (!handingOut) break;
        }
        if (onProgress && std::chrono::steady_clock::now() >= nextReport) {
            onProgress(local.played() + remoteDone.load());
            nextReport += period;
        }
        if (!busy) local.waitForResults(idlePause);
    }
    inPlay = false;
}

MatchChunk MatchFarm::claim(std::size_t asking) {
    MatchChunk chunk;
    chunk.first = next;
    if (abandon.load() || next == jobs.size()) return chunk;
    // A rank not yet heard from counts as many threads as the one asking.
    std::size_t allThreads = 0;
    for (const std::size_t t : threads) allThreads += t == 0 ? asking : t;
    const std::size_t count = chunkSize(jobs.size() - next, asking, allThreads);
    chunk.jobs.assign(jobs.begin() + static_cast<std::ptrdiff_t>(next),
                      jobs.begin() + static_cast<std::ptrdiff_t>(next + count));
    next += count;
    return chunk;
}

void MatchFarm::answer(int rank, std::size_t asking) {
    const MatchChunk chunk = claim(asking);
    Words reply = chunkWords(batch, chunk.first, chunk.jobs.size());
    for (const MatchJob& job : chunk.jobs) appendJob(reply, job);
    outbox->send(std::move(reply), rank, tagChunk);
    if (chunk.jobs.empty()) {
        --ranksToTell;
    } else {
        ++chunksOut;
    }
}

void MatchFarm::sendBatch() {
    next = 0;
    ranksToTell = ranks - 1;
    chunksOut = 0;
    if (ranks == 1) return;
    const Words header{batch, table.size(), static_cast<std::uint64_t>(remoteJobs)};
    for (int r = 1; r < ranks; ++r) outbox->send(header, r, tagBatch);
    std::vector<std::uint8_t> packed(table.size() * packedGenotypeBytes);
    for (std::size_t g = 0; g < table.size(); ++g) {
        const PackedGenotype p = packGenotype(table[g]);
        std::copy(p.begin(), p.end(), packed.begin() + static_cast<std::ptrdiff_t>(g * packedGenotypeBytes));
    }
    broadcast(packed);
    // The batch counts as every rank's first request, which spares a round
    // trip per rank and batch.
    for (int r = 1; r < ranks; ++r) {
        const std::size_t known = threads[static_cast<std::size_t>(r)];
        answer(r, known != 0 ? known : remoteJobs > 0 ? static_cast<std::size_t>(remoteJobs) : 1);
    }
}

void MatchFarm::handOutFromPlayer() {
    if (!handoutMutex.try_lock()) return;
    std::lock_guard<std::mutex> lock(handoutMutex, std::adopt_lock);
    bool busy = false;
    if (handingOut) handOut(busy);
}

void MatchFarm::handOut(bool& busy) {
    const std::size_t total = jobs.size();
    outbox->collect();
    for (MatchChunk& chunk : local.takeFinished()) {
        std::copy(chunk.outcomes.begin(), chunk.outcomes.end(),
                  outcomes.begin() + static_cast<std::ptrdiff_t>(chunk.first));
        busy = true;
    }
    if (next < total && !abandon.load() && local.chunksWaiting() < chunksAhead) {
        local.add(claim(threads[0]));
        busy = true;
    }
    MPI_Status status;
    while (ranks > 1 && probe(MPI_ANY_SOURCE, status)) {
        busy = true;
        const Words words = receive(status);
        if (words.size() < 2 || words[0] != batch) protocolFault("message of another batch");
        if (status.MPI_TAG == tagRequest) {
            const std::size_t asking = std::max<std::uint64_t>(words[1], 1);
            threads[static_cast<std::size_t>(status.MPI_SOURCE)] = asking;
            answer(status.MPI_SOURCE, asking);
        } else if (status.MPI_TAG == tagResult) {
            const std::size_t count = chunkCount(words, batch, wordsPerOutcome);
            const std::size_t first = static_cast<std::size_t>(words[1]);
            if (first > total || count > total - first || chunksOut == 0) {
                protocolFault("result of matches not handed out");
            }
            for (std::size_t i = 0; i < count; ++i) {
                outcomes[first + i] = readOutcome(&words[chunkHeaderWords + i * wordsPerOutcome]);
            }
            remoteDone.fetch_add(count);
            --chunksOut;
        } else {
            protocolFault("unknown message to rank 0");
        }
    }
    const bool localOver = abandon.load() || (next == total && local.idle());
    if (localOver && ranksToTell == 0 && chunksOut == 0) handingOut = false;
}

namespace {

// A rank's side of the protocol while it serves.
struct Server {
    std::mutex mutex;  // held by whoever makes an MPI call, one at a time
    std::uint64_t batch = 0;
    std::size_t tableSize = 0;
    bool inBatch = false;    // between a batch's table and the end of its last chunk
    bool asked = false;      // a request is unanswered
    bool toldEmpty = false;  // rank 0 has nothing more this batch
    Outbox outbox;
    std::unique_ptr<ChunkPlayers> players;

    // Handles a message from rank 0 that `status` announced; false on stop.
    bool handle(const MPI_Status& status);
    // Sends finished chunks and asks for more when short; true if it did.
    bool exchange();
    // What a match thread does after each match: the chunks it needs,
    // answered and asked for while the loop of the rank may wait for a core.
    void fromPlayer();
};

bool Server::handle(const MPI_Status& status) {
    const Words words = receive(status);
    if (status.MPI_TAG == tagStop) return false;
    if (status.MPI_TAG == tagBatch) {
        if (inBatch || words.size() != 3) protocolFault("batch before the last one ended");
        batch = words[0];
        const std::size_t count = static_cast<std::size_t>(words[1]);
        const int threads = words[2] == 0 ? coresAvailable() : static_cast<int>(words[2]);
        if (!players || players->threads() != threads) {
            players.reset();
            players = std::make_unique<ChunkPlayers>(threads, [this] { fromPlayer(); });
        }
        std::vector<std::uint8_t> packed(count * packedGenotypeBytes);
        broadcast(packed);
        std::vector<Genotype> table(count);
        for (std::size_t g = 0; g < count; ++g) {
            PackedGenotype p;
            std::copy_n(packed.begin() + static_cast<std::ptrdiff_t>(g * packedGenotypeBytes),
                        packedGenotypeBytes, p.begin());
            table[g] = unpackGenotype(p);
        }
        players->setTable(std::move(table));
        tableSize = count;
        inBatch = true;
        asked = true;  // the batch itself asks for the first chunk
        toldEmpty = false;
    } else if (status.MPI_TAG == tagChunk) {
        if (!inBatch || !asked) protocolFault("chunk not asked for");
        const std::size_t count = chunkCount(words, batch, wordsPerJob);
        asked = false;
        if (count == 0) {
            toldEmpty = true;
        } else {
            MatchChunk chunk;
            chunk.first = static_cast<std::size_t>(words[1]);
            for (std::size_t i = 0; i < count; ++i) {
                const MatchJob job = readJob(&words[chunkHeaderWords + i * wordsPerJob]);
                if (job.red >= tableSize || job.blue >= tableSize) {
                    protocolFault("match of a genotype not in the table");
                }
                chunk.jobs.push_back(job);
            }
            players->add(std::move(chunk));
        }
    } else {
        protocolFault("unknown message from rank 0");
    }
    return true;
}

bool Server::exchange() {
    outbox.collect();
    if (!inBatch) return false;
    bool busy = false;
    for (const MatchChunk& chunk : players->takeFinished()) {
        Words result = chunkWords(batch, chunk.first, chunk.outcomes.size());
        for (const MatchOutcome& outcome : chunk.outcomes) appendOutcome(result, outcome);
        outbox.send(std::move(result), 0, tagResult);
        busy = true;
    }
    if (!asked && !toldEmpty && players->chunksWaiting() < chunksAhead) {
        outbox.send(Words{batch, static_cast<std::uint64_t>(players->threads())}, 0, tagRequest);
        asked = true;
        busy = true;
    }
    if (toldEmpty && players->idle()) inBatch = false;
    return busy;
}

void Server::fromPlayer() {
    if (!mutex.try_lock()) return;
    std::lock_guard<std::mutex> lock(mutex, std::adopt_lock);
    if (!inBatch) return;
    exchange();
    MPI_Status status;
    int flag = 0;
    MPI_Iprobe(0, tagChunk, MPI_COMM_WORLD, &flag, &status);
    if (flag != 0) {
        handle(status);
        exchange();
    }
}

}  // namespace

int serveMatches(const MpiSession&) {
    Server server;
    for (;;) {
        bool busy = false;
        {
            std::lock_guard<std::mutex> lock(server.mutex);
            MPI_Status status;
            if (probe(0, status)) {
                busy = true;
                if (!server.handle(status)) break;
            }
            busy = server.exchange() || busy;
        }
        if (!busy) {
            if (server.players) {
                server.players->waitForResults(idlePause);
            } else {
                std::this_thread::sleep_for(idlePause);
            }
        }
    }
    return 0;
}

}  // namespace evoball
