#pragma once

#include <chrono>
#include <cstddef>

namespace evoball {

// The messages between rank 0 and the ranks that play for it, all arrays of
// 64-bit words. A batch is one call's set of matches.
//
//   tagBatch   0 -> r  [batch, genotypes, threads]; then the packed genotype
//                      table follows as a broadcast of bytes from rank 0.
//                      threads: the rank's worker threads, 0 = its cores.
//                      The batch is also the rank's first request.
//   tagRequest r -> 0  [batch, threads]: the rank holds fewer than
//                      chunksAhead chunks with matches not yet started.
//   tagChunk   0 -> r  [batch, first, count, jobs...]: matches first to
//                      first + count - 1; count 0 = nothing more this batch.
//   tagResult  r -> 0  [batch, first, count, outcomes...] of one chunk.
//   tagStop    0 -> r  []: the tool is done; the rank ends.
//
// Each rank has at most one request unanswered and asks for no more once
// told there is nothing more, so a batch ends on rank 0 when every rank has
// been told so and every chunk handed out has come back.
inline constexpr int tagBatch = 1;
inline constexpr int tagRequest = 2;
inline constexpr int tagChunk = 3;
inline constexpr int tagResult = 4;
inline constexpr int tagStop = 5;

// Words before a chunk's or a result's matches: batch, first, count.
inline constexpr std::size_t chunkHeaderWords = 3;

// Most matches in one chunk, which keeps every message's word count well
// inside an int.
inline constexpr std::size_t longestChunk = std::size_t{1} << 16;

// A chunk for a rank with T threads of the P threads of all ranks is
// remaining · T / (chunkDivisor · P) matches, at least T: large while much
// is left, so few messages travel, and one match per thread at the end, so
// no rank is left playing a long chunk while the others wait. A larger
// divisor balances better and sends more messages.
inline constexpr std::size_t chunkDivisor = 2;

// How long a communication loop waits for its own threads when nothing
// arrived and nothing is to send, before it looks for messages again. A
// blocking MPI call would spin a core the match threads need; the threads
// wake the loop at once when it has something to do, so the pause only
// delays messages from other ranks, mostly the start of each batch on an
// idle rank. Shorter costs more wake-ups (each a few microseconds of a
// core); longer delays every batch's start by up to the pause.
inline constexpr std::chrono::microseconds idlePause{250};

// How long a rank sleeps between checks of the genotype table's broadcast.
// Shorter than idlePause: every rank waits for the table before it can play.
inline constexpr std::chrono::microseconds broadcastPause{20};

}  // namespace evoball
