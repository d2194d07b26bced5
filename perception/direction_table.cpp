#include "perception/direction_table.hpp"

void computeDirections(DirectionTable& directions, Body self, Body ball, Body opponent,
                       Vec2 fieldSize, bool isRed) {
    const Vec2 centre{fieldSize.x * 0.5, fieldSize.y * 0.5};
    self = sideView(self, fieldSize.x, isRed);
    ball = sideView(ball, fieldSize.x, isRed);
    opponent = sideView(opponent, fieldSize.x, isRed);

    directions[0] = Vec2{1.0, 0.0};
    directions[1] = Vec2{0.0, 1.0};
    directions[2] = Vec2{1.0, 1.0};
    directions[3] = Vec2{1.0, -1.0};
    directions[4] = difference(self.position, centre);
    directions[5] = difference(centre, opponent.position);
    directions[6] = difference(centre, ball.position);
    directions[7] = difference(ball.position, self.position);
    directions[8] = difference(ball.position, opponent.position);
    directions[9] = difference(self.position, opponent.position);
    directions[10] = self.velocity;
    directions[11] = opponent.velocity;
    directions[12] = ball.velocity;
    directions[13] = difference(self.velocity, ball.velocity);
    directions[14] = difference(self.velocity, opponent.velocity);
    directions[15] = difference(opponent.velocity, ball.velocity);
}
