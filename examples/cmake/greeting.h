/* The greeting that greeting() returns. */
#define GREETING "hello, world"
