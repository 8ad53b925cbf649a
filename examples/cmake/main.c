/* Prints the greeting through puts, which adds the newline the text lacks. */
const char *greeting(void);
int puts(const char *s);

int main(void)
{
    puts(greeting());
    return 0;
}
