# Sourced by bench scripts that tally players: what they share.
#
# keyword_random_genotypes DIR FIRST LAST: writes DIR/random-S.txt for every
# clock second S from FIRST to LAST, the genotype the keyword "random" draws
# at S: the generator seeded with the second, bit k set when the k-th draw is
# 16384 or more.
keyword_random_genotypes() {
  local dir=$1 second
  for second in $(seq "$2" "$3"); do
    awk -v s="$second" 'BEGIN {
      state = s; bits = "";
      for (k = 0; k < 570; ++k) {
        state = (state * 214013 + 2531011) % 4294967296;
        bits = bits (int(state / 65536) % 32768 >= 16384 ? "1" : "0");
      }
      print bits }' > "$dir/random-$second.txt"
  done
}

# score DRAWS: sums the wins, draws and losses of evoball-tally lines on
# standard input and prints 100·(w + d/2)/n, or 100·w/n with DRAWS 0.
score() { awk -v draws="$1" '{w += $4; d += $6; l += $8} END {printf "%.1f", 100 * (w + draws * d / 2) / (w + d + l)}'; }
