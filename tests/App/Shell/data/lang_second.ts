<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Fixture</name>
    <message>
        <source>Alpha</source>
        <translation>second alpha</translation>
    </message>
    <message>
        <source>Beta</source>
        <translation>second beta</translation>
    </message>
</context>
</TS>
